import { Editor, type JSONContent } from "@tiptap/core";
import { readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { afterEach, describe, expect, it } from "vitest";
import { docEditorExtensions } from "./docExtensions";

const FIXTURES = join(__dirname, "fixtures");
const editors: Editor[] = [];

afterEach(() => {
  for (const editor of editors.splice(0)) editor.destroy();
});

function open(markdown: string): Editor {
  const editor = new Editor({
    extensions: docEditorExtensions({ space: "northwind", room: "doc-1" }),
    content: markdown,
    contentType: "markdown",
  });
  editors.push(editor);
  return editor;
}

const corpus = readdirSync(FIXTURES).filter((name) => name.endsWith(".md"));

describe("the editor's own Markdown reads back byte for byte", () => {
  it.each(corpus)("%s", (name) => {
    const markdown = readFileSync(join(FIXTURES, name), "utf8");
    expect(open(markdown).getMarkdown()).toBe(markdown);
  });

  it("the corpus holds a document with 100 images", () => {
    const gallery = readFileSync(join(FIXTURES, "hundred-images.md"), "utf8");
    expect(gallery.match(/!\[/g)).toHaveLength(100);
  });
});

/** What a reader sees: texts, links, image sources and widths, tasks, cells, alignments. */
function content(editor: Editor): JSONContent {
  return editor.getJSON();
}

const ID = `up_${"5a".repeat(16)}`;

describe("agent-written Markdown converges", () => {
  it.each([
    {
      name: "star bullets and underscores",
      markdown: "* one\n* two\n  * nested\n\n__bold__ and _italic_",
    },
    { name: "setext headings", markdown: "Title\n=====\n\nSub\n---\n\nBody" },
    {
      name: "left and unpadded alignment blocks",
      markdown: `<div align="left">\n\nPlain\n\n</div>\n\n<div align="center">\t\n\nCentred\n\n</div>\nAfter`,
    },
    {
      name: "unpadded tables with inline code",
      markdown: "|a|b|\n|-|-|\n|`x`|[link](https://example.com)|",
    },
    {
      name: "tasks and images",
      markdown: `* [x] done\n* [ ] open\n\n![Shot](ovela-upload://${ID}#w=l)`,
    },
    { name: "plus bullets and a rule of stars", markdown: "+ a\n+ b\n\n***\n\nEnd" },
  ])("$name", ({ markdown }) => {
    const first = open(markdown);
    const written = first.getMarkdown();
    const second = open(written);
    expect(second.getMarkdown()).toBe(written);
    expect(content(second)).toEqual(content(first));
  });
});

describe("Markdown rules", () => {
  it.each([
    {
      name: "a centred paragraph is written as a block and read back centred",
      markdown: '<div align="center">\n\nMiddle\n\n</div>',
      align: "center",
    },
    { name: "left writes no block", markdown: '<div align="left">\n\nSide\n\n</div>', align: null },
  ])("$name", ({ markdown, align }) => {
    const editor = open(markdown);
    expect(editor.getJSON().content?.[0]?.attrs?.textAlign).toBe(align);
    const written = editor.getMarkdown();
    expect(written.includes("<div")).toBe(align !== null);
  });

  it("a paragraph holding only an image keeps the inline image in a paragraph", () => {
    const editor = open(`![Shot](ovela-upload://${ID})`);
    const [paragraph] = editor.getJSON().content ?? [];
    expect(paragraph?.type).toBe("paragraph");
    expect(paragraph?.content?.[0]).toMatchObject({
      type: "image",
      attrs: { src: `ovela-upload://${ID}` },
    });
  });

  it("a pending image writes nothing", () => {
    const editor = open("Before");
    editor.commands.insertContentAt(editor.state.doc.content.size - 1, {
      type: "image",
      attrs: { src: "", alt: "uploading", pending: "local-1" },
    });
    expect(editor.getMarkdown()).toBe("Before");
  });

  it("text that looks like a block start stays text", () => {
    const editor = open("Intro");
    editor.commands.setContent({
      type: "doc",
      content: ["# not a heading", "1. not a list", "- not a bullet", "```", "---"].map((text) => ({
        type: "paragraph",
        content: [{ type: "text", text }],
      })),
    });
    const reread = open(editor.getMarkdown()).getJSON();
    expect(reread).toEqual(editor.getJSON());
  });
});
