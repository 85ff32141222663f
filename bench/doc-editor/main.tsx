// The document editor benchmark's page: a generated 5,000-line document
// opened in our editor (`DocEditor`) or in a plain TipTap editor of the same
// version with the starter kit, Markdown, image, table and task list; then
// keystrokes typed in the middle and the Markdown read back.

import { Editor } from "@tiptap/core";
import { Image } from "@tiptap/extension-image";
import { TaskItem, TaskList } from "@tiptap/extension-list";
import { TableKit } from "@tiptap/extension-table";
import { Markdown } from "@tiptap/markdown";
import { StarterKit } from "@tiptap/starter-kit";
import { createRoot, type Root } from "react-dom/client";
import { DocEditor } from "../../web/documents/DocEditor";

const frames = (n: number) =>
  new Promise<void>((done) => {
    const step = (left: number) =>
      left === 0 ? done() : requestAnimationFrame(() => step(left - 1));
    step(n);
  });

/** A 5,000-line document: headings, paragraphs, lists, checklists, tables, code, images, aligned blocks. */
export function generateDocument(): string {
  const lines: string[] = [];
  let section = 0;
  const push = (...more: string[]) => lines.push(...more, "");
  const counts = { tables: 0, code: 0, images: 0, aligned: 0 };
  while (lines.length < 5000) {
    section++;
    push(`## Section ${section}`);
    push(`Paragraph ${section} explains **what changed**, *why it matters* and \`where\` to look.`);
    push(`- point one of ${section}`, `- point two of ${section}`, `  - nested detail`);
    push(`- [ ] open task ${section}`, `- [x] done task ${section}`);
    if (counts.tables < 20 && section % 6 === 0) {
      counts.tables++;
      push(
        "| Name | Value | Notes |",
        "| --- | --- | --- |",
        ...[1, 2, 3].map((r) => `| row ${r} | ${r * section} | \`code\` |`),
      );
    }
    if (counts.code < 40 && section % 3 === 0) {
      counts.code++;
      push(
        "```ts",
        `export const value${section} = ${section};`,
        "function run() {",
        "  return value;",
        "}",
        "```",
      );
    }
    if (counts.images < 30 && section % 4 === 0) {
      counts.images++;
      const hex = section.toString(16).padStart(32, "0");
      push(`![Figure ${section}](ovela-upload://up_${hex}#w=m)`);
    }
    if (counts.aligned < 10 && section % 12 === 0) {
      counts.aligned++;
      push('<div align="center">', "", `Centred note ${section}`, "", "</div>");
    }
  }
  return lines.join("\n");
}

let root: Root | null = null;

function openOurs(host: HTMLElement, markdown: string): Promise<Editor> {
  return new Promise((ready) => {
    root = createRoot(host);
    root.render(<DocEditor markdown={markdown} editable onReady={ready} />);
  });
}

function openBaseline(host: HTMLElement, markdown: string): Promise<Editor> {
  return new Promise((ready) => {
    const editor = new Editor({
      element: host,
      extensions: [StarterKit, Markdown, Image, TableKit, TaskList, TaskItem],
      content: markdown,
      contentType: "markdown",
      editorProps: { attributes: { class: "doc-prose" } },
      onCreate: () => ready(editor),
    });
  });
}

let current: { editor: Editor; impl: string } | null = null;

const docBench = {
  markdown: generateDocument(),
  async open(impl: "ours" | "baseline"): Promise<number> {
    docBench.close();
    const host = document.getElementById("root")!;
    const start = performance.now();
    const editor = await (impl === "ours" ? openOurs : openBaseline)(host, docBench.markdown);
    await frames(2);
    current = { editor, impl };
    return performance.now() - start;
  },
  /** Puts the caret in the middle of the document and starts timing key presses. */
  caretInMiddle(): void {
    const editor = current!.editor;
    const target = Math.floor(editor.state.doc.content.size / 2);
    let pos = target;
    editor.state.doc.descendants((node, at) => {
      if (pos === target && node.isTextblock && at >= target) pos = at + 1;
      return pos === target;
    });
    editor.chain().focus().setTextSelection(pos).run();
    latencies.length = 0;
  },
  latencies(): number[] {
    return [...latencies];
  },
  markdownTime(): number {
    const start = performance.now();
    current!.editor.getMarkdown();
    return performance.now() - start;
  },
  close(): void {
    root?.unmount();
    root = null;
    if (current?.impl === "baseline") current.editor.destroy();
    current = null;
    document.getElementById("root")!.replaceChildren();
  },
};

const latencies: number[] = [];
window.addEventListener(
  "keydown",
  () => {
    const start = performance.now();
    requestAnimationFrame(() => latencies.push(performance.now() - start));
  },
  true,
);

declare global {
  interface Window {
    docBench: typeof docBench;
  }
}

window.docBench = docBench;
document.body.dataset.ready = "1";
