import { describe, expect, it } from "vitest";
import {
  formatReturnTime,
  handoffSignal,
  handoffWhoLabel,
  isTakenOver,
  nextRecheckMs,
  readHandoffState,
  showsHandoffControl,
  type HandoffState,
} from "./handoffState";

const NOW = new Date(2026, 11, 22, 15, 0).getTime();
const state = (patch: Partial<HandoffState>): HandoffState => ({
  active: true,
  by: "hb-dana",
  since: NOW - 1000,
  returns_at: null,
  ...patch,
});

describe("isTakenOver", () => {
  it.each<[string, Partial<HandoffState>, boolean]>([
    ["active without a return time", { returns_at: null }, true],
    ["active, return time past", { returns_at: NOW - 1 }, false],
    ["active, return time now", { returns_at: NOW }, false],
    ["active, return time ahead", { returns_at: NOW + 60_000 }, true],
    ["inactive", { active: false }, false],
  ])("%s", (_, patch, expected) => {
    expect(isTakenOver(state(patch), NOW)).toBe(expected);
  });
});

describe("readHandoffState", () => {
  it.each<[string, unknown, HandoffState | null]>([
    [
      "a full answer",
      { active: true, by: "a", since: 5, returns_at: 9, opted_out: true },
      { active: true, by: "a", since: 5, returns_at: 9, opted_out: true },
    ],
    [
      "missing times and by",
      { active: false },
      { active: false, by: null, since: null, returns_at: null },
    ],
    [
      "wrong field types",
      { active: true, by: 7, since: "x", returns_at: NaN },
      { active: true, by: null, since: null, returns_at: null },
    ],
    ["no active flag", { by: "a" }, null],
    ["not an object", "nope", null],
  ])("%s", (_, answer, expected) => {
    expect(readHandoffState(answer)).toEqual(expected);
  });
});

describe("handoffWhoLabel", () => {
  const kinds: Record<string, string> = { "hb-dana": "user", "hb-alice": "user", bot: "bot" };
  const names: Record<string, string> = { "hb-alice": "Alice" };
  it.each<[string | null, string | null]>([
    ["hb-dana", "you"],
    [null, "waiting for staff"],
    ["hb-alice", "Alice"],
    ["bot", "waiting for staff"],
    ["someone-else", null],
  ])("by %s reads %s", (by, expected) => {
    expect(
      handoffWhoLabel(
        by,
        "hb-dana",
        (id) => kinds[id],
        (id) => names[id] ?? id,
      ),
    ).toBe(expected);
  });
});

describe("formatReturnTime", () => {
  it.each<[string, Date, string]>([
    ["later the same day", new Date(2026, 11, 22, 15, 5), "3:05 PM"],
    ["on another day", new Date(2026, 11, 29, 15, 5), "Tue 3:05 PM"],
    ["at noon and five", new Date(2026, 11, 22, 12, 5), "12:05 PM"],
    ["just after midnight", new Date(2026, 11, 23, 0, 1), "Wed 12:01 AM"],
  ])("%s", (_, at, expected) => {
    expect(formatReturnTime(at.getTime(), NOW)).toBe(expected);
  });
});

describe("re-check intervals", () => {
  it("double from 30 s up to 5 min", () => {
    const waits: number[] = [];
    let wait = 0;
    for (let i = 0; i < 7; i++) waits.push((wait = nextRecheckMs(wait)));
    expect(waits).toEqual([30_000, 60_000, 120_000, 240_000, 300_000, 300_000, 300_000]);
  });
});

describe("handoffSignal", () => {
  const kinds: Record<string, string> = { "hb-dana": "user", concierge: "bot" };
  it.each<
    [string, { global_index: number; sender: string; sender_kind?: string }[], number | null]
  >([
    ["no entries", [], null],
    [
      "the newest from a person or the system",
      [
        { global_index: 3, sender: "hb-dana" },
        { global_index: 5, sender: "system" },
        { global_index: 8, sender: "concierge" },
        { global_index: 9, sender: "wa-0123456789abcdef", sender_kind: "external" },
      ],
      5,
    ],
    ["only agents", [{ global_index: 4, sender: "concierge" }], null],
    [
      "a person by the entry's own kind",
      [{ global_index: 6, sender: "x", sender_kind: "user" }],
      6,
    ],
  ])("%s", (_, entries, expected) => {
    expect(handoffSignal(entries, (id) => kinds[id])).toBe(expected);
  });
});

describe("showsHandoffControl", () => {
  it.each<[boolean, boolean, string | undefined, boolean]>([
    [true, true, "user", true],
    [true, true, "bot", false],
    [true, false, "user", false],
    [false, true, "user", false],
    [true, true, undefined, false],
  ])("WhatsApp %s, member %s, viewer %s: %s", (wa, member, kind, expected) => {
    expect(showsHandoffControl(wa, member, kind)).toBe(expected);
  });
});
