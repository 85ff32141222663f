import { describe, expect, it } from "vitest";
import type { Entry, FileRef } from "../core/entry";
import { gapKind, moderationRights, quoteText, revealKey, typingSentence } from "./rowRules";

const T0 = new Date(2026, 5, 10, 12, 0).getTime();
const MIN = 60_000;

function msg(sender: string, at: number, extra: Partial<Entry["payload"]> = {}): Entry {
  return {
    global_index: 1,
    sender,
    timestamp_ms: at,
    payload: { type: "message", parts: [{ kind: "text", text: "hi" }], ...extra },
  };
}
const sys = (at: number): Entry => ({
  global_index: 1,
  sender: "system",
  timestamp_ms: at,
  payload: { type: "system", kind: "member_joined", agent_id: "nw-chen" },
});
const file = (name: string): FileRef => ({
  upload_id: name,
  name,
  mime_type: "image/png",
  size: 1,
});

describe("gapKind", () => {
  it.each([
    ["no previous entry", msg("a", T0), null, false, "turn"],
    ["same sender 4 minutes later", msg("a", T0 + 4 * MIN), msg("a", T0), false, "same"],
    ["same sender 5 minutes later", msg("a", T0 + 5 * MIN), msg("a", T0), false, "turn"],
    ["another sender", msg("b", T0 + MIN), msg("a", T0), false, "turn"],
    ["the unread divider on this row", msg("a", T0 + MIN), msg("a", T0), true, "turn"],
    [
      "across midnight",
      msg("a", new Date(2026, 5, 11, 0, 1).getTime()),
      msg("a", new Date(2026, 5, 10, 23, 59).getTime()),
      false,
      "turn",
    ],
    ["two system entries", sys(T0 + MIN), sys(T0), false, "notice"],
    ["a message after a system entry", msg("a", T0 + MIN), sys(T0), false, "turn"],
    ["a system entry after a message", sys(T0 + MIN), msg("a", T0), false, "turn"],
    ["a notice sent by system", msg("system", T0 + MIN), sys(T0), false, "notice"],
  ] as const)("%s", (_, entry, prev, divider, expected) => {
    expect(gapKind(entry, prev, divider)).toBe(expected);
  });
});

describe("quoteText", () => {
  const long = "a".repeat(130);
  it.each([
    ["plain Markdown", [{ kind: "text", text: "**Bold**   and\n\n_soft_" }], "Bold and soft"],
    ["121 characters", [{ kind: "text", text: "b".repeat(121) }], `${"b".repeat(120)}…`],
    ["exactly 120", [{ kind: "text", text: "c".repeat(120) }], "c".repeat(120)],
    [
      "a cut before blanks",
      [{ kind: "text", text: `${"d".repeat(119)} xyz` }],
      `${"d".repeat(119)}…`,
    ],
    [
      "an emoji counts once",
      [{ kind: "text", text: `${"😀".repeat(121)}` }],
      `${"😀".repeat(120)}…`,
    ],
    ["one file", [{ kind: "file", file: file("plan.png") }], "plan.png"],
    [
      "two files",
      [
        { kind: "file", file: file("a.png") },
        { kind: "file", file: file("b.png") },
      ],
      "2 files",
    ],
    ["nothing", [], "Message"],
    ["a long text", [{ kind: "text", text: long }], `${"a".repeat(120)}…`],
  ] as const)("%s", (_, parts, expected) => {
    const entry = {
      payload: { type: "message", parts: parts as unknown as Entry["payload"]["parts"] },
    };
    expect(quoteText(entry)).toBe(expected);
  });
});

describe("typingSentence", () => {
  const person = (name: string) => ({ name, agent: false });
  const agent = (name: string) => ({ name, agent: true });
  it.each([
    [[], ""],
    [[person("Chen")], "Chen is typing"],
    [[agent("Atlas")], "Atlas is replying"],
    [[person("Chen"), person("Priya")], "Chen and Priya are typing"],
    [[agent("Atlas"), agent("Scout")], "Atlas and Scout are replying"],
    [[agent("Atlas"), person("Chen")], "Atlas and Chen are typing"],
    [[agent("Atlas"), agent("Scout"), person("Chen")], "Atlas and 2 others are typing"],
    [[agent("Atlas"), agent("Scout"), agent("Quill")], "Atlas and 2 others are replying"],
  ])("%j", (typers, expected) => {
    expect(typingSentence(typers)).toBe(expected);
  });
});

describe("moderationRights", () => {
  const at = (sender: string, global_index = 5) => ({ sender, global_index });
  it.each([
    ["a system entry", at("system"), false, { report: false, block: false }],
    ["my own message", at("nw-alice"), false, { report: false, block: false }],
    ["a pending message", at("nw-bruno", Date.now()), false, { report: false, block: false }],
    ["another member", at("nw-bruno"), false, { report: true, block: true }],
    ["a WhatsApp customer", at("wa-0123456789abcdef"), true, { report: true, block: false }],
    ["a sender id not of the agent form", at("Not An Id"), false, { report: true, block: false }],
  ])("%s", (_, entry, whatsApp, expected) => {
    expect(moderationRights(entry, "nw-alice", whatsApp)).toEqual(expected);
  });

  it("reveals a blocked message by its id, else by sender and index", () => {
    expect(
      revealKey({ sender: "x", global_index: 3, payload: { type: "message", message_id: "m1" } }),
    ).toBe("m1");
    expect(revealKey({ sender: "x", global_index: 3, payload: { type: "message" } })).toBe("x:3");
  });
});
