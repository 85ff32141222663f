import { cleanup, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { UploadRoomContext } from "../conversations/UploadRoomContext";
import { rememberBlobUrl } from "../core/uploads";
import { DocReadOnlyView } from "./DocReadOnlyView";

afterEach(cleanup);

const ID = `up_${"a1".repeat(16)}`;

function view(markdown: string, room = true) {
  const ui = <DocReadOnlyView markdown={markdown} />;
  return render(
    room ? (
      <UploadRoomContext.Provider value={{ space: "northwind", room: "doc-1" }}>
        {ui}
      </UploadRoomContext.Provider>
    ) : (
      ui
    ),
  );
}

const alignOf = (el: Element) => (el as HTMLElement).style.textAlign;

describe("DocReadOnlyView alignment", () => {
  it("aligns top-level paragraphs and headings inside a block, not lists", () => {
    const { container } = view(
      [
        '<div align="center">',
        "",
        "# Title",
        "",
        "- item",
        "",
        "Centred text",
        "",
        "</div>",
        "",
        "After",
      ].join("\n"),
    );
    const [h1, p1, after] = [
      container.querySelector("h1")!,
      screen.getByText("Centred text"),
      screen.getByText("After"),
    ];
    expect([alignOf(h1), alignOf(p1), alignOf(after)]).toEqual(["center", "center", ""]);
    expect(alignOf(screen.getByText("item").closest("li")!)).toBe("");
    expect(container.textContent).not.toContain("<div");
  });

  it.each([
    {
      name: "left renders unaligned",
      markdown: '<div align="left">\n\nPlain\n\n</div>\n\nLater',
      expected: ["", ""],
    },
    {
      name: "an unclosed block aligns every later paragraph",
      markdown: '<div align="right">\n\nPlain\n\nLater',
      expected: ["right", "right"],
    },
  ])("$name", ({ markdown, expected }) => {
    view(markdown);
    expect([alignOf(screen.getByText("Plain")), alignOf(screen.getByText("Later"))]).toEqual(
      expected,
    );
  });

  it("renders no raw HTML", () => {
    const { container } = view(
      'Hello <b>bold</b> <img src="https://x.test/a.png">\n\n<script>x</script>',
    );
    expect(container.querySelector("b, script, img")).toBeNull();
  });
});

describe("DocReadOnlyView images", () => {
  it("shows upload references at their width and other sources as text or nothing", () => {
    rememberBlobUrl(ID, "blob:local-copy");
    const { container } = view(
      [
        `![Diagram](ovela-upload://${ID}#w=m)`,
        "",
        `![Short](ovela-upload://${ID.slice(0, -1)})`,
        "",
        "![Remote](https://example.com/a.png)",
        "",
        "![Data](data:image/png;base64,AAAA)",
        "",
        "![Script](javascript:alert(1))",
        "",
        "![Local](images/a.png)",
      ].join("\n"),
    );
    const imgs = [...container.querySelectorAll("img")];
    expect(imgs.map((i) => [i.getAttribute("src"), i.dataset.width])).toEqual([
      ["blob:local-copy", "m"],
    ]);
    expect(screen.getByRole("button", { name: "Open Diagram" })).toBeTruthy();
    const texts = [...container.querySelectorAll(".doc-image-text")].map((e) => e.textContent);
    expect(texts).toEqual(["[image: Short]", "[image: Remote]", "[image: Local]"]);
    expect(container.textContent).not.toContain("Data");
    expect(container.textContent).not.toContain("Script");
  });

  it("shows upload images as placeholders without the document's room", () => {
    rememberBlobUrl(ID, "blob:local-copy");
    const { container } = view(`![Team](ovela-upload://${ID})`, false);
    expect(container.querySelector("img")).toBeNull();
    expect(container.querySelector(".doc-image-upload")?.textContent).toBe("[image: Team]");
  });

  it("draws task lists as disabled checkboxes keeping their state", () => {
    view("- [x] Done\n- [ ] Open");
    const boxes = screen.getAllByRole("checkbox") as HTMLInputElement[];
    expect(boxes.map((b) => [b.checked, b.disabled])).toEqual([
      [true, true],
      [false, true],
    ]);
  });
});
