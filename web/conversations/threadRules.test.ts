import { describe, expect, it } from "vitest";
import type { ThreadAnchor } from "../core/threadRecords";
import { applyThreadUpdate, nextThreadPageTo, type ThreadUpdateFields } from "./threadRules";

const NOW = 1_800_000_000_000;
const known: ThreadAnchor = { threadRoomId: "thread.r.5", messageCount: 2, lastActivityAt: 1.5e12 };
const base = new Map([[5, known]]);

describe("applyThreadUpdate", () => {
  it.each<{ name: string; event: ThreadUpdateFields; expected: ThreadAnchor | "same" | "absent" }>([
    { name: "no anchor", event: { thread_room_id: "thread.r.7" }, expected: "same" },
    {
      name: "unknown anchor without a thread id",
      event: { anchor_index: 7, message_count: 3 },
      expected: "absent",
    },
    {
      name: "unknown anchor, counted, time in seconds",
      event: {
        anchor_index: 7,
        thread_room_id: "t7",
        message_count: 3,
        last_activity_at: 1_700_000_000,
      },
      expected: { threadRoomId: "t7", messageCount: 3, lastActivityAt: 1_700_000_000_000 },
    },
    {
      name: "unknown anchor without count or time",
      event: { anchor_index: 7, thread_room_id: "t7" },
      expected: { threadRoomId: "t7", messageCount: 1, lastActivityAt: NOW },
    },
    {
      name: "time as a string of milliseconds",
      event: { anchor_index: 7, thread_room_id: "t7", last_activity_at: "1700000000123" },
      expected: { threadRoomId: "t7", messageCount: 1, lastActivityAt: 1_700_000_000_123 },
    },
    {
      name: "known anchor takes the count and time",
      event: { anchor_index: 5, message_count: 4, last_activity_at: 2000 * 1e9 },
      expected: { threadRoomId: "thread.r.5", messageCount: 4, lastActivityAt: 2e12 },
    },
    {
      name: "known anchor without a count keeps it",
      event: { anchor_index: 5, last_activity_at: 3e12 },
      expected: { threadRoomId: "thread.r.5", messageCount: 2, lastActivityAt: 3e12 },
    },
    {
      name: "unchanged",
      event: { anchor_index: 5, message_count: 2, last_activity_at: 1.5e12 },
      expected: "same",
    },
  ])("$name", ({ event, expected }) => {
    const out = applyThreadUpdate(base, event, NOW);
    if (expected === "same") expect(out).toBe(base);
    else if (expected === "absent") expect([out === base, out.has(7)]).toEqual([true, false]);
    else expect(out.get(event.anchor_index as number)).toEqual(expected);
  });
});

describe("nextThreadPageTo", () => {
  const page = (...anchors: number[]) =>
    anchors.map((a) => ({
      threadRoomId: `t${a}`,
      parentRoomId: "r",
      anchorIndex: a,
      replyCount: 1,
      unreadCount: 0,
    }));
  it.each([
    { name: "more below", threads: page(90, 40, 60), more: true, from: 10, expected: 39 },
    { name: "no more", threads: page(90, 40), more: false, from: 10, expected: null },
    { name: "empty page", threads: page(), more: true, from: 10, expected: null },
    { name: "lower end unknown", threads: page(90), more: true, from: undefined, expected: null },
    { name: "reached the lower end", threads: page(90, 10), more: true, from: 10, expected: null },
  ])("$name", ({ threads, more, from, expected }) => {
    expect(nextThreadPageTo(threads, more, from)).toBe(expected);
  });
});
