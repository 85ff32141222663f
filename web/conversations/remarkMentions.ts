// Bold handles on the parsed Markdown tree: every at sign followed by a name
// (the name rule of the mention extractor) in plain text becomes bold, and
// never inside inline code, code blocks, links or autolinked addresses.

import type { Nodes, Parent, PhrasingContent, Root, Strong, Text } from "mdast";

const HANDLE = /@[\w-]+/g;
const SKIPPED = new Set(["link", "linkReference", "inlineCode", "code", "html", "definition"]);

function splitText(node: Text): PhrasingContent[] | null {
  const value = node.value;
  if (!value.includes("@")) return null;
  const out: PhrasingContent[] = [];
  let last = 0;
  for (const match of value.matchAll(HANDLE)) {
    const at = match.index;
    if (at > last) out.push({ type: "text", value: value.slice(last, at) });
    const strong: Strong = { type: "strong", children: [{ type: "text", value: match[0] }] };
    out.push(strong);
    last = at + match[0].length;
  }
  if (last === 0) return null;
  if (last < value.length) out.push({ type: "text", value: value.slice(last) });
  return out;
}

function alreadyBoldHandle(parent: Parent, node: Text): boolean {
  return parent.type === "strong" && parent.children.length === 1 && /^@[\w-]+$/.test(node.value);
}

function visit(parent: Parent): void {
  const next: Nodes[] = [];
  let changed = false;
  for (const child of parent.children as Nodes[]) {
    if (child.type === "text" && !alreadyBoldHandle(parent, child)) {
      const parts = splitText(child);
      if (parts) {
        next.push(...parts);
        changed = true;
        continue;
      }
    } else if (!SKIPPED.has(child.type) && "children" in child) {
      visit(child as Parent);
    }
    next.push(child);
  }
  if (changed) (parent as { children: Nodes[] }).children = next;
}

/** The remark plugin: bold every handle written in the text. */
export function remarkMentions() {
  return (tree: Root) => visit(tree);
}
