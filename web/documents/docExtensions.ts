// The editor's extensions, in order; the editor and its tests share them.

import { Extension, type AnyExtension } from "@tiptap/core";
import { CodeBlock } from "@tiptap/extension-code-block";
import { TaskItem, TaskList } from "@tiptap/extension-list";
import { TableKit } from "@tiptap/extension-table";
import { Placeholder } from "@tiptap/extensions";
import { Markdown } from "@tiptap/markdown";
import { ReactNodeViewRenderer } from "@tiptap/react";
import { StarterKit } from "@tiptap/starter-kit";
import type { UploadRoom } from "../conversations/UploadRoomContext";
import { DocCodeBlockView } from "./DocCodeBlockView";
import { DocImage } from "./docImage";
import { safeLinkHref } from "./docMarkdown";
import { DocAlignedBlock, DocHeading, DocParagraph, DocTextAlign } from "./docTextAlign";
import { SlashCommands } from "./slashCommands";

export const DOC_PLACEHOLDER = "Write, or type / for a heading, a list, a table…";

const DocCodeBlock = CodeBlock.extend({
  addNodeView() {
    return ReactNodeViewRenderer(DocCodeBlockView);
  },
});

// The trailing paragraph the editor keeps after a last heading or table
// writes no blank lines at the end.
const DocMarkdown = Markdown.extend({
  onBeforeCreate(event) {
    this.parent?.(event);
    const written = this.editor.getMarkdown;
    this.editor.getMarkdown = () => written().replace(/\n+$/, "");
  },
});

export const DOC_LINK_EVENT = "ovela-doc-link";

// Mod-Shift-U asks the link control to open its form for a selection.
const DocLinkKey = Extension.create({
  name: "docLinkKey",
  // Before the starter kit's Mod-U (underline), which would take Mod-Shift-U too.
  priority: 1000,
  addKeyboardShortcuts() {
    return {
      "Mod-Shift-u": () => {
        if (this.editor.state.selection.empty) return false;
        window.dispatchEvent(new Event(DOC_LINK_EVENT));
        return true;
      },
    };
  },
});

export function docEditorExtensions(uploadRoom: UploadRoom | null): AnyExtension[] {
  return [
    StarterKit.configure({
      codeBlock: false,
      paragraph: false,
      heading: false,
      link: {
        openOnClick: false,
        autolink: true,
        HTMLAttributes: { rel: "noopener noreferrer nofollow", target: null },
        isAllowedUri: (url) => safeLinkHref(url) !== null,
        shouldAutoLink: (url) => safeLinkHref(url) !== null,
      },
    }),
    DocParagraph,
    DocHeading,
    DocTextAlign,
    DocAlignedBlock,
    DocLinkKey,
    DocCodeBlock,
    DocImage.configure({ uploadRoom }),
    TaskList,
    TaskItem.configure({ nested: true }),
    TableKit.configure({ table: { resizable: false } }),
    Placeholder.configure({ placeholder: DOC_PLACEHOLDER }),
    SlashCommands,
    DocMarkdown,
  ];
}
