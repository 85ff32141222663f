import { describe, expect, it } from "vitest";
import { entryText, toPlainText } from "./plainText";

describe("toPlainText", () => {
  it.each([
    [
      "fence lines dropped, inside kept",
      "a\n```ts\nconst x = *1*;\n```\nb",
      "a\nconst x = *1*;\nb",
    ],
    ["tilde fence closed by a longer run", "~~~\n# kept\n~~~~\nafter", "# kept\nafter"],
    ["table row cells", "| a | b |\n|---|:-:|\n| **c** | d |", "a · b\n\nc · d"],
    ["quote, heading and bullet marks", "> ## Title ##\n- [x] done\n* item", "Title\ndone\nitem"],
    ["nested quote with a bullet", "> > - deep", "deep"],
    ["numbered marks stay", "1. first", "1. first"],
    ["thematic breaks and setext runs", "a\n***\n- - -\n===", "a\n\n\n"],
    ["snake case name kept", "call snake_case_name now", "call snake_case_name now"],
    ["emphasis removed", "**bold** __under__ ~~gone~~ *it* _em_", "bold under gone it em"],
    ["marks inside a word stay", "2*3*4 and a_b_c", "2*3*4 and a_b_c"],
    ["escaped marks stay, escapes removed", "\\*not em\\* and \\# hash", "*not em* and # hash"],
    ["code spans keep content", "run `` a `b` `` and ` x `", "run a `b` and x"],
    ["code span content is not unescaped", "`\\*x*`", "\\*x*"],
    [
      "links and images",
      "[docs](https://x.org) ![cat](c.png) ![](d.png) [](e.org)",
      "docs cat d.png e.org",
    ],
    ["autolinks", "<https://x.org/a> <mailto:a@b.org>", "https://x.org/a mailto:a@b.org"],
    ["CRLF", "a\r\nb", "a\nb"],
  ])("%s", (_, input, expected) => {
    expect(toPlainText(input)).toBe(expected);
  });
});

describe("entryText", () => {
  it.each([
    [
      {
        payload: {
          parts: [{ kind: "text", text: "a" }, { kind: "file" }, { kind: "text", text: "b" }],
        },
      },
      "ab",
    ],
    [{ payload: { parts: [] } }, ""],
    [{ payload: null }, ""],
  ])("joins the text parts of %j", (entry, expected) => {
    expect(entryText(entry)).toBe(expected);
  });
});
