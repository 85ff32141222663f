// A production page with the real style sheet that mounts the document
// editor (loaded on demand, as the document page will) and the read-only
// view for the browser tests, through `window.docs`.

import type { Editor } from "@tiptap/core";
import { StrictMode, Suspense } from "react";
import { createRoot, type Root } from "react-dom/client";
import "../../../web/ui/styles.css";
import { UploadRoomContext } from "../../../web/conversations/UploadRoomContext";
import { EngineClient } from "../../../web/core/engineClient";
import { signInPage } from "../pageSignIn";
import { DocReadOnlyView } from "../../../web/documents/DocReadOnlyView";
import { LazyDocEditor } from "../../../web/documents/LazyDocEditor";

let root: Root | null = null;
const editors = new Map<string, Editor>();

/** The editor takes the focus a frame after its focus command; keys typed before would go elsewhere. */
function focused(editor: Editor): Promise<void> {
  return new Promise((done) => {
    const check = () => (editor.view.hasFocus() ? done() : requestAnimationFrame(check));
    check();
  });
}

function mount(view: React.ReactNode): void {
  root?.unmount();
  editors.clear();
  root = createRoot(document.getElementById("root")!);
  root.render(<StrictMode>{view}</StrictMode>);
}

export interface EditorSpec {
  /** The document room, or null for an editor without uploads. */
  room: string | null;
  markdown: string;
  editable?: boolean;
}

const docs = {
  core: { EngineClient },
  signIn: signInPage,
  /** Mounts one editor per spec side by side; each gets `data-editor-index`. */
  mountEditors(specs: EditorSpec[]): void {
    const space = EngineClient.getSession().space;
    mount(
      <Suspense fallback={<p>Loading editor</p>}>
        {specs.map((spec, i) => (
          <div key={i} data-editor-index={i} style={{ maxWidth: 720, padding: 16 }}>
            <LazyDocEditor
              markdown={spec.markdown}
              editable={spec.editable ?? true}
              uploadRoom={spec.room ? { space, room: spec.room } : null}
              onReady={(editor) => {
                editors.set(String(i), editor);
              }}
            />
          </div>
        ))}
      </Suspense>,
    );
  },
  ready(index = 0): boolean {
    return editors.has(String(index));
  },
  markdown(index = 0): string {
    return editors.get(String(index))!.getMarkdown();
  },
  uploadState(index = 0): string {
    return editors.get(String(index))!.storage.image.uploadState();
  },
  /** Puts the caret or a selection at document positions; resolves once the editor has the focus. */
  select(index: number, from: number, to = from): Promise<void> {
    const editor = editors.get(String(index))!;
    editor.chain().focus().setTextSelection({ from, to }).run();
    return focused(editor);
  },
  selectAll(index = 0): Promise<void> {
    const editor = editors.get(String(index))!;
    editor.chain().focus().selectAll().run();
    return focused(editor);
  },
  /** The first position at which a node of that type starts. */
  findNode(index: number, type: string): number {
    let found = -1;
    editors.get(String(index))!.state.doc.descendants((node, pos) => {
      if (found < 0 && node.type.name === type) found = pos;
      return found < 0;
    });
    return found;
  },
  json(index = 0): unknown {
    return editors.get(String(index))!.getJSON();
  },
  unmount(): void {
    mount(null);
  },
  mountReadOnly(markdown: string, room: string): void {
    const space = EngineClient.getSession().space;
    mount(
      <UploadRoomContext.Provider value={{ space, room }}>
        <DocReadOnlyView markdown={markdown} />
      </UploadRoomContext.Provider>,
    );
  },
};

declare global {
  interface Window {
    docs: typeof docs;
  }
}

window.docs = docs;
document.body.dataset.ready = "1";
