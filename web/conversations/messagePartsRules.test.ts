import { describe, expect, it } from "vitest";
import type { Step } from "../home/workRules";
import {
  collapseWorkNotice,
  fileKindLabel,
  FreshnessTracker,
  isGroupedWith,
  noticeKind,
  offsetsMap,
  readEmbeds,
  readStatus,
  readThroughOf,
  textLength,
  trimWorkNotice,
  workSummary,
} from "./messagePartsRules";

const step = (id: string, status: Step["status"], description = `Step ${id}`): Step =>
  ({ id, status, description }) as Step;

describe("workSummary", () => {
  it.each([
    ["no steps", [], "No steps", "pending"],
    ["all done", [step("a", "verified"), step("b", "skipped")], "Done", "done"],
    [
      "two blocked steps",
      [
        step("a", "verified"),
        step("b", "timed_out", "Deploy\nmore"),
        step("c", { needs_revision: { feedback: "x" } }),
      ],
      "Timed out: Deploy +1",
      "blocked",
    ],
    [
      "in review",
      [step("a", "awaiting_verification", "Check"), step("b", "in_progress")],
      "In review: Check",
      "active",
    ],
    [
      "running",
      [step("a", "in_progress", "Build"), step("b", "in_progress"), step("c", "pending")],
      "Build +1",
      "active",
    ],
    ["not started", [step("a", "pending")], "Not started", "pending"],
  ])("%s", (_, steps, text, tone) => {
    expect(workSummary(steps)).toEqual({ text, tone });
  });
});

describe("notices", () => {
  it.each([
    [undefined, "info"],
    ["m-1", "info"],
    ["steps:w1:start", "started"],
    ["steps:w1:resume", "started"],
    ["steps:w1:next", "done"],
    ["steps:w1:done", "done"],
    ["steps:w1:partial", "done"],
    ["steps:w1:complete", "complete"],
    ["steps:w1:promote", "workflow"],
  ])("kind of %s", (id, kind) => {
    expect(noticeKind(id)).toBe(kind);
  });

  it.each([
    [
      "Step 1 is done. Now: Step 2. Work and evidence stay in this room; attach your own messages when completing a step.",
      "Step 1 is done. Now: Step 2.",
      "Step 1 is done.",
    ],
    ["Started. Up next: review.", "Started. Up next: review.", "Started."],
    ["Waiting. Waiting on: Ana", "Waiting. Waiting on: Ana", "Waiting."],
    ["Nothing to cut. Nowhere: x", "Nothing to cut. Nowhere: x", "Nothing to cut. Nowhere: x"],
  ])("trims and collapses %s", (text, trimmed, collapsed) => {
    expect(trimWorkNotice(text)).toBe(trimmed);
    expect(collapseWorkNotice(trimWorkNotice(text))).toBe(collapsed);
  });
});

describe("textLength", () => {
  it.each([
    ["", 0, false],
    ["  \n ", 0, false],
    ["one", 1, false],
    [Array.from({ length: 14 }, (_, i) => `line ${i}`).join("\n"), 14, false],
    [Array.from({ length: 15 }, (_, i) => `line ${i}`).join("\n"), 15, true],
    ["x".repeat(1401), 1, true],
    ["x".repeat(1400), 1, false],
  ])("%#", (text, lines, long) => {
    expect(textLength(text)).toEqual({ lines, long });
  });
});

describe("isGroupedWith", () => {
  const at = (h: number, m: number, s = 0) => new Date(2026, 2, 4, h, m, s).getTime();
  it.each([
    ["no previous", { sender: "a", timestamp_ms: at(10, 0) }, null, false],
    [
      "4 minutes",
      { sender: "a", timestamp_ms: at(10, 4) },
      { sender: "a", timestamp_ms: at(10, 0) },
      true,
    ],
    [
      "5 minutes",
      { sender: "a", timestamp_ms: at(10, 5) },
      { sender: "a", timestamp_ms: at(10, 0) },
      false,
    ],
    [
      "another sender",
      { sender: "b", timestamp_ms: at(10, 1) },
      { sender: "a", timestamp_ms: at(10, 0) },
      false,
    ],
    [
      "across midnight",
      { sender: "a", timestamp_ms: new Date(2026, 2, 5, 0, 1).getTime() },
      { sender: "a", timestamp_ms: at(23, 59) },
      false,
    ],
  ])("%s", (_, entry, previous, expected) => {
    expect(isGroupedWith(entry, previous)).toBe(expected);
  });
});

describe("freshness", () => {
  it("marks a young row fresh once, and again after 10 s unseen", () => {
    const tracker = new FreshnessTracker();
    expect(tracker.isFresh("m1", 1000, 2000)).toBe(true);
    expect(tracker.isFresh("m1", 1000, 3000)).toBe(false);
    expect(tracker.isFresh("old", 0, 10000)).toBe(false);
    expect(tracker.isFresh("m2", 12000, 14000)).toBe(true);
    expect(tracker.isFresh("m1", 20000, 14000 + 10000)).toBe(true);
  });
});

describe("receipts", () => {
  it.each([
    [5, 5, false, "read"],
    [6, 5, false, "sent"],
    [5, null, false, "sent"],
    [5, undefined, false, "sent"],
    [5, 9, true, null],
  ])("index %i read through %s pending %s", (index, through, pending, expected) => {
    expect(readStatus(index, through, pending)).toBe(expected);
  });

  it("reads offsets, keeps the largest per agent and leaves the member out", () => {
    const map = offsetsMap([
      { agent_id: "me", index: 40 },
      { agent_id: "a", index: 7 },
      { agent_id: "a", index: 3 },
      { agent_id: "b", index: "9" },
      { index: 99 },
      null,
    ]);
    expect([...map]).toEqual([
      ["me", 40],
      ["a", 7],
    ]);
    expect(readThroughOf(map, "me")).toBe(7);
    expect(readThroughOf(new Map([["me", 3]]), "me")).toBeNull();
  });
});

describe("parts", () => {
  it("keeps only the embeds this app draws", () => {
    expect(
      readEmbeds([
        { type: "steps", room_id: "w1" },
        { type: "poll", room_id: "p" },
        { type: "doc" },
        { type: "thread", room_id: "thread.general.4" },
      ]),
    ).toEqual([
      { type: "steps", room_id: "w1" },
      { type: "thread", room_id: "thread.general.4" },
    ]);
  });

  it.each([
    ["notes.md", "text/markdown", "MD"],
    ["report", "application/pdf", "PDF"],
    [".env", "text/plain", "TXT"],
    ["trailing.", "text/plain", "TXT"],
  ])("labels %s", (name, type, label) => {
    expect(fileKindLabel(name, type)).toBe(label);
  });
});
