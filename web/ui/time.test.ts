import { describe, expect, it } from "vitest";
import { dueLabel, formatAgo, formatListTime, formatUntil, parseTime, toMs } from "./time";

// Local wall-clock times, so the rows hold in any time zone.
const at = (y: number, mo: number, d: number, h = 12, mi = 0, s = 0) =>
  new Date(y, mo - 1, d, h, mi, s).getTime();
const MIN = 60_000;
const HOUR = 3_600_000;

describe("toMs and parseTime", () => {
  it.each([
    [1_700_000_000, 1_700_000_000_000],
    [1_700_000_000_000, 1_700_000_000_000],
    [999_999_999_999, 999_999_999_999_000],
    [0, 0],
  ])("toMs(%d) = %d", (value, ms) => {
    expect(toMs(value)).toBe(ms);
  });

  it.each<[unknown, number | undefined]>([
    [undefined, undefined],
    [null, undefined],
    [1_700_000_000, 1_700_000_000_000],
    [1_700_000_000_123, 1_700_000_000_123],
    [Number.NaN, undefined],
    [Number.POSITIVE_INFINITY, undefined],
    ["1700000000", 1_700_000_000_000],
    [" 1700000000123 ", 1_700_000_000_123],
    ["", undefined],
    ["   ", undefined],
    ["2025-03-05T10:00:00Z", Date.UTC(2025, 2, 5, 10)],
    ["2025-03-05T10:00:00.250+02:00", Date.UTC(2025, 2, 5, 8, 0, 0, 250)],
    ["not a date", undefined],
    [true, undefined],
    [{}, undefined],
  ])("parseTime(%j) = %s", (value, ms) => {
    expect(parseTime(value)).toBe(ms);
  });
});

describe("formatAgo", () => {
  const now = at(2025, 3, 5, 15, 0);
  it.each([
    [now, "just now"],
    [now - 59_999, "just now"],
    [now + 10 * MIN, "just now"],
    [now - 90_000, "1m ago"],
    [now - 59 * MIN, "59m ago"],
    [now - HOUR, "1h ago"],
    [now - 23 * HOUR - 59 * MIN, "23h ago"],
    [now - 36 * HOUR, "Mar 4"],
    [at(2024, 12, 31), "Dec 31"],
  ])("%d -> %s", (time, text) => {
    expect(formatAgo(time, now)).toBe(text);
  });
});

describe("formatListTime", () => {
  it.each([
    ["under a minute", at(2025, 3, 5, 15, 0, 30), at(2025, 3, 5, 15, 1), "now"],
    ["minutes today", at(2025, 3, 5, 14, 20), at(2025, 3, 5, 15, 1), "41m"],
    ["61 minutes ago today", at(2025, 3, 5, 13, 59), at(2025, 3, 5, 15, 0), "1:59 PM"],
    ["this morning", at(2025, 3, 5, 9, 7), at(2025, 3, 5, 15, 0), "9:07 AM"],
    ["23:50 seen at 00:10", at(2025, 3, 4, 23, 50), at(2025, 3, 5, 0, 10), "Yesterday"],
    ["yesterday noon", at(2025, 3, 4, 12, 0), at(2025, 3, 5, 15, 0), "Yesterday"],
    ["three days ago", at(2025, 3, 2, 12, 0), at(2025, 3, 5, 15, 0), "Sun"],
    ["six days ago", at(2025, 2, 27, 12, 0), at(2025, 3, 5, 15, 0), "Thu"],
    ["a week ago", at(2025, 2, 26, 12, 0), at(2025, 3, 5, 15, 0), "Feb 26"],
    ["last year", at(2024, 12, 20, 12, 0), at(2025, 3, 5, 15, 0), "Dec 20, 2024"],
    [
      "new year's eve seen on new year's day",
      at(2024, 12, 31, 23, 0),
      at(2025, 1, 1, 9, 0),
      "Yesterday",
    ],
  ])("%s", (_case, time, now, text) => {
    expect(formatListTime(time, now)).toBe(text);
  });
});

describe("formatUntil", () => {
  const now = at(2025, 3, 5, 15, 0);
  it.each([
    [now, "now"],
    [now - MIN, "now"],
    [now + 30_000, "in under a minute"],
    [now + 90_000, "in 1m"],
    [now + 59 * MIN, "in 59m"],
    [now + 5 * HOUR + 10 * MIN, "in 5h"],
    [at(2025, 3, 12, 9, 0), "Wed, Mar 12"],
  ])("%d -> %s", (time, text) => {
    expect(formatUntil(time, now)).toBe(text);
  });
});

describe("dueLabel", () => {
  const now = at(2025, 3, 5, 15, 0);
  it.each<[string, number | null | undefined, { text: string; overdue: boolean } | null]>([
    ["no due time", undefined, null],
    ["null", null, null],
    ["in an hour", now + HOUR, { text: "Due today", overdue: false }],
    ["an hour ago", now - HOUR, { text: "Due today", overdue: true }],
    ["in a day", now + 24 * HOUR, { text: "Due tomorrow", overdue: false }],
    ["36 hours ahead", now + 36 * HOUR, { text: "Due in 2 days", overdue: false }],
    ["a day ago", now - 24 * HOUR, { text: "Overdue by 1 day", overdue: true }],
    ["three days ago", now - 72 * HOUR, { text: "Overdue by 3 days", overdue: true }],
  ])("%s", (_case, due, label) => {
    expect(dueLabel(due, now)).toEqual(label);
  });
});
