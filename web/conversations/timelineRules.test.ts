import { describe, expect, it } from "vitest";
import type { Entry } from "../core/entry";
import { firstUnreadOf, unreadDividerAt, visibleEntries } from "./timelineRules";

const said = (global_index: number, sender = "nw-bruno", text = "hi"): Entry => ({
  global_index,
  sender,
  timestamp_ms: global_index,
  payload: { type: "message", parts: text ? [{ kind: "text", text }] : [] },
});
const joined = (global_index: number): Entry => ({
  global_index,
  sender: "system",
  timestamp_ms: global_index,
  payload: { type: "system", kind: "member_joined", agent_id: "nw-chen" },
});
const indexes = (list: readonly Entry[]) => list.map((e) => e.global_index);

describe("firstUnreadOf", () => {
  const gapFree = [said(1), said(2), said(3), said(4), said(5), said(6)];
  const withGap = [
    said(1),
    said(2),
    said(3),
    joined(4),
    said(5),
    said(6, "nw-alice"),
    said(7),
    said(8),
  ];
  it.each([
    ["no unread", gapFree, 0, false, null],
    ["opened around a target", gapFree, 3, true, null],
    ["gap-free indexes", gapFree, 3, false, 4],
    ["a system entry and an own message between", withGap, 4, false, 3],
    ["more unread than loaded", withGap, 10, false, 0],
    ["nothing confirmed", [said(Date.now())], 2, false, null],
    ["a pending entry at the end", [...gapFree, said(Date.now(), "nw-alice")], 2, false, 5],
  ])("%s", (_, list, count, around, expected) => {
    expect(firstUnreadOf(list, count, "nw-alice", around)).toBe(expected);
  });
});

describe("unreadDividerAt", () => {
  const rows = [said(10), said(12), said(15), said(20)];
  it.each([
    [null, -1],
    [12, 1],
    [13, 2],
    [5, -1],
    [21, -1],
  ])("first unread %s sits at row %i", (firstUnread, expected) => {
    expect(unreadDividerAt(rows, firstUnread)).toBe(expected);
  });

  it("shows system entries and entries with content only", () => {
    expect(indexes(visibleEntries([said(1), said(2, "x", "  "), joined(3), said(4)]))).toEqual([
      1, 3, 4,
    ]);
  });
});
