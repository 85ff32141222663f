// Alignment blocks on the parsed Markdown tree, top level only: an opening
// `<div align="X">` and its `</div>` are removed, and every paragraph and
// heading between them gets the inline text alignment. A block never closed
// aligns every later paragraph and heading; lists, quotes, tables and code
// keep their normal alignment.

import type { Root, RootContent } from "mdast";
import { DOC_ALIGN_OPEN, normalizeDocAlign } from "./docMarkdown";

export function alignDocTree(tree: Root): void {
  let current: string | null = null;
  const kept: RootContent[] = [];
  for (const node of tree.children) {
    if (node.type === "html") {
      const text = node.value.trim();
      const open = DOC_ALIGN_OPEN.exec(text);
      if (open) {
        current = open[1]!;
        continue;
      }
      if (text === "</div>" && current !== null) {
        current = null;
        continue;
      }
    }
    const align = normalizeDocAlign(current);
    if (align && (node.type === "paragraph" || node.type === "heading")) {
      const data = (node.data ??= {});
      data.hProperties = { ...data.hProperties, style: `text-align: ${align}` };
    }
    kept.push(node);
  }
  tree.children = kept;
}

export function remarkDocAlign() {
  return alignDocTree;
}
