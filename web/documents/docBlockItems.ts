// The blocks the toolbar and the "/" menu insert, and the menu's filter.

import type { Editor } from "@tiptap/core";

export const MERMAID_SAMPLE = "flowchart LR\n  Draft --> Review --> Approved";

export interface DocBlockItem {
  id: string;
  title: string;
  run: (editor: Editor) => void;
  /** Offered only with uploads. */
  needsUploads?: boolean;
}

const chain = (editor: Editor) => editor.chain().focus();

export function insertMermaid(editor: Editor): void {
  chain(editor)
    .insertContent({
      type: "codeBlock",
      attrs: { language: "mermaid" },
      content: [{ type: "text", text: MERMAID_SAMPLE }],
    })
    .run();
}

export function insertTable(editor: Editor): void {
  chain(editor).insertTable({ rows: 3, cols: 3, withHeaderRow: true }).run();
}

export const DOC_BLOCK_ITEMS: readonly DocBlockItem[] = [
  ...([1, 2, 3] as const).map((level) => ({
    id: `h${level}`,
    title: `Heading ${level}`,
    run: (editor: Editor) => chain(editor).toggleHeading({ level }).run(),
  })),
  { id: "bullet", title: "Bulleted list", run: (e) => chain(e).toggleBulletList().run() },
  { id: "ordered", title: "Numbered list", run: (e) => chain(e).toggleOrderedList().run() },
  { id: "task", title: "Checklist", run: (e) => chain(e).toggleTaskList().run() },
  { id: "quote", title: "Quote", run: (e) => chain(e).toggleBlockquote().run() },
  { id: "code", title: "Code block", run: (e) => chain(e).toggleCodeBlock().run() },
  { id: "mermaid", title: "Diagram (Mermaid)", run: insertMermaid },
  { id: "table", title: "Table", run: insertTable },
  { id: "image", title: "Image", run: (e) => e.commands.pickDocImage(), needsUploads: true },
  { id: "divider", title: "Divider", run: (e) => chain(e).setHorizontalRule().run() },
];

/** The menu's items for the text typed after the slash. */
export function slashItems(query: string, withUploads: boolean): DocBlockItem[] {
  const q = query.trim().toLowerCase();
  return DOC_BLOCK_ITEMS.filter(
    (item) => (withUploads || !item.needsUploads) && item.title.toLowerCase().includes(q),
  );
}
