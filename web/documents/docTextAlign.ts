// Alignment of top-level paragraphs and headings: the `textAlign` attribute,
// its command and keys, the aligned Markdown blocks read back into it, and
// the paragraph and heading that write their alignment block.

import { Extension } from "@tiptap/core";
import type { EditorState } from "@tiptap/pm/state";
import { Heading } from "@tiptap/extension-heading";
import { Paragraph } from "@tiptap/extension-paragraph";
import {
  DOC_ALIGN_BLOCK,
  escapeBlockStarts,
  normalizeDocAlign,
  wrapDocAlign,
  type DocAlignValue,
} from "./docMarkdown";

declare module "@tiptap/core" {
  interface Commands<ReturnType> {
    docTextAlign: {
      setDocTextAlign: (align: DocAlignValue) => ReturnType;
    };
  }
}

const ALIGNED = new Set(["paragraph", "heading"]);

/** The alignment of the block holding the selection's start, "left" when none. */
export function currentDocAlign(state: EditorState): DocAlignValue {
  const $from = state.selection.$from;
  for (let depth = $from.depth; depth > 0; depth--) {
    const node = $from.node(depth);
    if (ALIGNED.has(node.type.name)) return normalizeDocAlign(node.attrs.textAlign) ?? "left";
  }
  return "left";
}

export const DocTextAlign = Extension.create({
  name: "docTextAlign",
  // Its keys come before the starter kit's single-letter ones (Mod-E is inline code).
  priority: 1000,

  addGlobalAttributes() {
    return [
      {
        types: ["paragraph", "heading"],
        attributes: {
          textAlign: {
            default: null,
            parseHTML: (element: HTMLElement) =>
              normalizeDocAlign(element.style.textAlign || element.getAttribute("align")),
            renderHTML: (attrs: Record<string, unknown>) => {
              const align = normalizeDocAlign(attrs.textAlign);
              return align ? { style: `text-align: ${align}` } : {};
            },
          },
        },
      },
    ];
  },

  addCommands() {
    return {
      setDocTextAlign:
        (value) =>
        ({ tr, state, dispatch }) => {
          const align = normalizeDocAlign(value);
          const { from, to } = state.selection;
          let touched = false;
          state.doc.forEach((node, offset) => {
            const end = offset + node.nodeSize;
            const touches = from === to ? offset < from && from < end : offset < to && end > from;
            if (!touches || !ALIGNED.has(node.type.name)) return;
            touched = true;
            if (normalizeDocAlign(node.attrs.textAlign) !== align)
              tr.setNodeMarkup(offset, undefined, { ...node.attrs, textAlign: align });
          });
          if (touched && dispatch) dispatch(tr);
          return touched;
        },
    };
  },

  addKeyboardShortcuts() {
    return {
      "Mod-Shift-l": () => this.editor.commands.setDocTextAlign("left"),
      "Mod-Shift-e": () => this.editor.commands.setDocTextAlign("center"),
      "Mod-Shift-r": () => this.editor.commands.setDocTextAlign("right"),
      "Mod-Shift-j": () => this.editor.commands.setDocTextAlign("justify"),
    };
  },
});

/** Reads `<div align="X">` blocks; their paragraphs and headings take the alignment. */
export const DocAlignedBlock = Extension.create({
  name: "docAlignedBlock",
  markdownTokenName: "docAlignedBlock",
  markdownTokenizer: {
    name: "docAlignedBlock",
    level: "block",
    // Only at a line's start, so a paragraph's text mentioning the tag stays text.
    start: (src: string) => {
      const at = src.indexOf("\n<div align=");
      return at < 0 ? -1 : at + 1;
    },
    tokenize: (src, _tokens, lexer) => {
      const match = DOC_ALIGN_BLOCK.exec(src);
      if (!match) return undefined;
      return {
        type: "docAlignedBlock",
        raw: match[0],
        align: match[1],
        tokens: lexer.blockTokens(match[2]!),
      };
    },
  },
  parseMarkdown: (token, helpers) => {
    const align = normalizeDocAlign((token as { align?: unknown }).align);
    const nodes = helpers.parseChildren(token.tokens ?? []);
    return nodes.map((node) =>
      ALIGNED.has(node.type ?? "") ? { ...node, attrs: { ...node.attrs, textAlign: align } } : node,
    );
  },
});

export const DocParagraph = Paragraph.extend({
  // A paragraph holding only an image stays a paragraph with that inline image.
  parseMarkdown(token, helpers) {
    const tokens = token.tokens ?? [];
    if (tokens.length === 1 && tokens[0]!.type === "image")
      return helpers.createNode("paragraph", undefined, helpers.parseInline(tokens));
    return this.parent!(token, helpers);
  },
  renderMarkdown(node, helpers, ctx) {
    const markdown = escapeBlockStarts(this.parent!(node, helpers, ctx));
    return ctx.parentType === "doc" ? wrapDocAlign(markdown, node.attrs?.textAlign) : markdown;
  },
});

export const DocHeading = Heading.extend({
  renderMarkdown(node, helpers, ctx) {
    const markdown = this.parent!(node, helpers, ctx);
    return ctx.parentType === "doc" ? wrapDocAlign(markdown, node.attrs?.textAlign) : markdown;
  },
});
