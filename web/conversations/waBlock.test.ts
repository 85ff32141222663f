import { describe, expect, it } from "vitest";
import { parseWaBlock, stripTapMarker, waReplyOf } from "./waBlock";

const wa = (value: unknown, body = "Pick one") =>
  `${body}\n\`\`\`wa\n${typeof value === "string" ? value : JSON.stringify(value)}\n\`\`\``;

const buttons = (list: unknown, extra: object = {}) => ({
  type: "buttons",
  buttons: list,
  ...extra,
});
const list = (sections: unknown, extra: object = {}) => ({
  type: "list",
  button: "Menu",
  sections,
  ...extra,
});
const row = (id: string, extra: object = {}) => ({ id, title: `Row ${id}`, ...extra });

describe("parseWaBlock", () => {
  it("finds nothing without a wa fence", () => {
    expect(parseWaBlock("hello\n```js\nx\n```")).toBeNull();
  });

  it("reads buttons with a footer, the body without the fence", () => {
    expect(parseWaBlock(wa(buttons([{ id: "yes", title: "Yes" }], { footer: "Thanks" })))).toEqual({
      ok: true,
      body: "Pick one",
      block: { type: "buttons", buttons: [{ id: "yes", title: "Yes" }], footer: "Thanks" },
    });
  });

  it("passes one untitled section and drops a blank footer", () => {
    const parsed = parseWaBlock(wa(list([{ rows: [row("a")] }], { footer: " " })));
    expect(parsed).toEqual({
      ok: true,
      body: "Pick one",
      block: { type: "list", button: "Menu", sections: [{ rows: [{ id: "a", title: "Row a" }] }] },
    });
  });

  it.each([
    [
      "two fences",
      `${wa(buttons([{ id: "a", title: "A" }]))}\n${wa(buttons([{ id: "b", title: "B" }]), "")}`,
      "more than one wa block",
    ],
    ["empty body", wa(buttons([{ id: "a", title: "A" }]), ""), "body text is required"],
    [
      "long body",
      wa(buttons([{ id: "a", title: "A" }]), "x".repeat(1025)),
      "body is over 1024 characters",
    ],
    ["not JSON", wa("{nope"), "not valid JSON"],
    ["not an object", wa("[1]"), "not a JSON object"],
    ["bad type", wa({ type: "carousel" }), "type must be buttons, list or cta_url"],
    [
      "unknown top field",
      wa(buttons([{ id: "a", title: "A" }], { header: "x" })),
      "buttons: unknown field header",
    ],
    ["no buttons", wa(buttons([])), "buttons needs 1-3 buttons"],
    [
      "four buttons",
      wa(buttons(["a", "b", "c", "d"].map((id) => ({ id, title: id })))),
      "buttons needs 1-3 buttons",
    ],
    ["button not an object", wa(buttons(["a"])), "button 1 is not an object"],
    [
      "unknown button field",
      wa(buttons([{ id: "a", title: "A", url: "x" }])),
      "button 1: unknown field url",
    ],
    ["missing title", wa(buttons([{ id: "a", title: " " }])), "button 1 title is required"],
    [
      "long title",
      wa(buttons([{ id: "a", title: "t".repeat(21) }])),
      "button 1 title is over 20 characters",
    ],
    [
      "bad id",
      wa(buttons([{ id: "a b", title: "A" }])),
      "button 1 id may only use letters, digits and _ . : -",
    ],
    [
      "long id",
      wa(buttons([{ id: "i".repeat(257), title: "A" }])),
      "button 1 id is over 256 characters",
    ],
    [
      "repeated button ids",
      wa(
        buttons([
          { id: "a", title: "A" },
          { id: "a", title: "B" },
        ]),
      ),
      "button ids must be unique",
    ],
    [
      "long footer",
      wa(buttons([{ id: "a", title: "A" }], { footer: "f".repeat(61) })),
      "footer is over 60 characters",
    ],
    [
      "missing list button",
      wa({ type: "list", sections: [{ rows: [row("a")] }] }),
      "list button is required",
    ],
    [
      "long list button",
      wa(list([{ rows: [row("a")] }], { button: "b".repeat(21) })),
      "list button is over 20 characters",
    ],
    ["no sections", wa(list([])), "list needs 1-10 sections"],
    [
      "eleven sections",
      wa(list(Array.from({ length: 11 }, (_, i) => ({ title: `S${i}`, rows: [row(`r${i}`)] })))),
      "list needs 1-10 sections",
    ],
    [
      "two untitled sections",
      wa(list([{ rows: [row("a")] }, { rows: [row("b")] }])),
      "section 1 title is required",
    ],
    [
      "long section title",
      wa(list([{ title: "s".repeat(25), rows: [row("a")] }])),
      "section 1 title is over 24 characters",
    ],
    [
      "section without rows",
      wa(
        list([
          { title: "A", rows: [row("a")] },
          { title: "B", rows: [] },
        ]),
      ),
      "section 2 needs a row",
    ],
    ["row not an object", wa(list([{ rows: ["a"] }])), "section 1 row 1 is not an object"],
    [
      "unknown row field",
      wa(list([{ rows: [row("a", { icon: "x" })] }])),
      "section 1 row 1: unknown field icon",
    ],
    [
      "long row title",
      wa(list([{ rows: [{ id: "a", title: "t".repeat(25) }] }])),
      "section 1 row 1 title is over 24 characters",
    ],
    [
      "long row description",
      wa(list([{ rows: [row("a"), row("b", { description: "d".repeat(73) })] }])),
      "section 1 row 2 description is over 72 characters",
    ],
    [
      "long row id",
      wa(list([{ rows: [row("r".repeat(201))] }])),
      "section 1 row 1 id is over 200 characters",
    ],
    [
      "eleven rows in all",
      wa(
        list([
          { title: "A", rows: Array.from({ length: 6 }, (_, i) => row(`a${i}`)) },
          { title: "B", rows: Array.from({ length: 5 }, (_, i) => row(`b${i}`)) },
        ]),
      ),
      "list has over 10 rows",
    ],
    [
      "repeated row ids",
      wa(
        list([
          { title: "A", rows: [row("a")] },
          { title: "B", rows: [row("a")] },
        ]),
      ),
      "row ids must be unique",
    ],
    [
      "cta over http",
      wa({ type: "cta_url", text: "Open", url: "http://x.org" }),
      "cta url must be https",
    ],
    [
      "cta url with a blank",
      wa({ type: "cta_url", text: "Open", url: "https://x.org/a b" }),
      "cta url must be https",
    ],
    ["cta missing text", wa({ type: "cta_url", url: "https://x.org" }), "cta text is required"],
    [
      "cta long text",
      wa({ type: "cta_url", text: "t".repeat(21), url: "https://x.org" }),
      "cta text is over 20 characters",
    ],
    [
      "cta long url",
      wa({ type: "cta_url", text: "Go", url: `https://x.org/${"a".repeat(2000)}` }),
      "cta url is over 2000 characters",
    ],
    [
      "cta unknown field",
      wa({ type: "cta_url", text: "Go", url: "https://x.org", image: 1 }),
      "cta_url: unknown field image",
    ],
  ])("%s", (_, text, reason) => {
    expect(parseWaBlock(text)).toEqual({ ok: false, reason });
  });

  it("counts only fences whose info string is wa", () => {
    const text = `${wa({ type: "cta_url", text: "Open", url: "https://shop.example.org" })}\n\`\`\`json\n{}\n\`\`\``;
    expect(parseWaBlock(text)).toMatchObject({ ok: true, block: { type: "cta_url" } });
  });
});

describe("waReplyOf", () => {
  it.each([
    [[{ kind: "text", text: "x" }], null],
    [
      [{ kind: "data", data: { wa_reply: { type: "button", id: "yes", title: "Yes" } } }],
      { type: "button", id: "yes", title: "Yes" },
    ],
    [
      [
        {
          kind: "data",
          data: { wa_reply: { type: "list", id: "r", title: "R", context_id: "c1", reply_to: 12 } },
        },
      ],
      { type: "list", id: "r", title: "R", context_id: "c1", reply_to: 12 },
    ],
    [
      [
        {
          kind: "data",
          data: { wa_reply: { type: "list", id: "r", title: "R", context_id: 3, reply_to: 1.5 } },
        },
      ],
      { type: "list", id: "r", title: "R" },
    ],
    [[{ kind: "data", data: { wa_reply: { type: "other", id: "r", title: "R" } } }], null],
    [[{ kind: "data", data: { wa_reply: { type: "button", id: 1, title: "R" } } }], null],
  ])("%j", (parts, expected) => {
    expect(waReplyOf(parts)).toEqual(expected);
  });
});

describe("stripTapMarker", () => {
  it.each([
    ["Yes please [tap:yes]", "Yes please"],
    ["Yes  [tap:btn:1]  ", "Yes"],
    ["[tap:yes]", "[tap:yes]"],
    ["no marker", "no marker"],
    ["[tap:x] in the middle", "[tap:x] in the middle"],
  ])("%s", (text, expected) => {
    expect(stripTapMarker(text)).toBe(expected);
  });
});
