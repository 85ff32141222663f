// The rich-text editor of a document: its Markdown in, formatted text to
// edit, its Markdown out on demand (`editor.getMarkdown()`), with images
// uploaded into the document's room. Loaded on demand (see LazyDocEditor).

import type { Editor } from "@tiptap/core";
import { EditorContent, useEditor } from "@tiptap/react";
import { useEffect, useMemo, useRef, useState, type FocusEvent } from "react";
import type { UploadRoom } from "../conversations/UploadRoomContext";
import { UploadRoomContext } from "../conversations/UploadRoomContext";
import { IMAGE_TYPES } from "../core/attachmentRules";
import { DocBubbleToolbar } from "./DocBubbleToolbar";
import { docEditorExtensions } from "./docExtensions";
import { DocFormattingToolbar } from "./DocFormattingToolbar";
import { DocSlashMenu } from "./DocSlashMenu";
import { useMinWidth } from "./useMinWidth";

/** Below this width the editor is on a phone: its toolbar shows only while editing. */
const PHONE_BELOW_PX = 640;

/** Whether the editor, or the toolbar beside it, holds the focus. */
function useEditingFocus(editor: Editor) {
  const [editorFocused, setEditorFocused] = useState(() => editor.isFocused);
  const [barFocused, setBarFocused] = useState(false);
  useEffect(() => {
    const onFocus = () => setEditorFocused(true);
    const onBlur = () => setEditorFocused(false);
    setEditorFocused(editor.isFocused);
    editor.on("focus", onFocus);
    editor.on("blur", onBlur);
    return () => {
      editor.off("focus", onFocus);
      editor.off("blur", onBlur);
    };
  }, [editor]);
  const barEvents = {
    onFocus: () => setBarFocused(true),
    onBlur: (event: FocusEvent<HTMLElement>) => {
      if (!event.currentTarget.contains(event.relatedTarget as Node | null)) setBarFocused(false);
    },
  };
  return { focused: editorFocused || barFocused, barEvents };
}

export interface DocEditorProps {
  markdown: string;
  editable: boolean;
  onReady?: (editor: Editor) => void;
  onChange?: (editor: Editor) => void;
  /** The document's space and room; without it no image can be added. */
  uploadRoom?: UploadRoom | null;
}

const NO_ROOM: UploadRoom = { space: null, room: null };

export function DocEditor({ markdown, editable, onReady, onChange, uploadRoom }: DocEditorProps) {
  const space = uploadRoom?.space ?? null;
  const room = uploadRoom?.room ?? null;
  const context = useMemo<UploadRoom>(() => ({ space, room }), [space, room]);
  const callbacks = useRef({ onReady, onChange });
  callbacks.current = { onReady, onChange };
  const input = useRef<HTMLInputElement>(null);
  // The hook may make an editor it then replaces: only the one shown is announced.
  const shown = useRef<Editor | null>(null);
  const ready = useRef(new WeakSet<Editor>());
  const [refusal, setRefusal] = useState<string | null>(null);

  const editor = useEditor(
    {
      extensions: docEditorExtensions(space && room ? context : null),
      content: markdown,
      contentType: "markdown",
      editable,
      immediatelyRender: true,
      shouldRerenderOnTransaction: false,
      editorProps: { attributes: { class: "doc-prose", "aria-label": "Doc content" } },
      onCreate: ({ editor: created }) => {
        created.view.dispatch(created.state.tr.setMeta("addToHistory", false));
        ready.current.add(created);
        if (shown.current === created) callbacks.current.onReady?.(created);
      },
      onUpdate: ({ editor: changed }) => callbacks.current.onChange?.(changed),
    },
    [context],
  );

  useEffect(() => {
    shown.current = editor;
    if (ready.current.has(editor) && !editor.isDestroyed) callbacks.current.onReady?.(editor);
  }, [editor]);

  useEffect(() => {
    if (editor.isEditable !== editable) editor.setEditable(editable);
  }, [editor, editable]);

  const wide = useMinWidth(PHONE_BELOW_PX);
  const { focused, barEvents } = useEditingFocus(editor);
  const canUpload = editable && space !== null && room !== null;
  // Set while rendering, so the toolbar's first render already offers the picker.
  const storage = editor.storage.image as typeof editor.storage.image | undefined;
  if (storage) storage.onRefused = setRefusal;
  if (storage)
    storage.pick = canUpload
      ? () => {
          setRefusal(null);
          input.current?.click();
        }
      : null;

  return (
    <UploadRoomContext.Provider value={space && room ? context : NO_ROOM}>
      <div className="flex flex-col gap-2" data-doc-editor="">
        {editable && (wide || focused) && (
          <div
            className="sticky top-0 z-10 bg-surface py-1"
            data-doc-toolbar={wide ? "desktop" : "phone"}
            // On a phone the toolbar keeps its normal size whatever the document's zoom.
            style={wide ? undefined : { zoom: "calc(1 / var(--doc-zoom, 1))" }}
            {...barEvents}
          >
            <DocFormattingToolbar editor={editor} />
          </div>
        )}
        {refusal && (
          <div
            role="alert"
            className="flex items-center gap-2 rounded-md bg-bad/10 px-2 py-1 text-sm text-bad"
          >
            <span className="flex-1">{refusal}</span>
            <button type="button" className="underline" onClick={() => setRefusal(null)}>
              Dismiss
            </button>
          </div>
        )}
        <EditorContent editor={editor} />
        {editable && <DocBubbleToolbar editor={editor} />}
        {editable && <DocSlashMenu editor={editor} />}
        {canUpload && (
          <input
            ref={input}
            type="file"
            hidden
            multiple
            accept={IMAGE_TYPES.join(",")}
            data-testid="doc-image-input"
            onChange={(event) => {
              const files = [...(event.target.files ?? [])];
              event.target.value = "";
              if (files.length > 0) editor.chain().focus().addDocImages(files).run();
            }}
          />
        )}
      </div>
    </UploadRoomContext.Provider>
  );
}

export default DocEditor;
