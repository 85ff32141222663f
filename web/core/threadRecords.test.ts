import { describe, expect, it } from "vitest";
import {
  mergeThreadAnchors,
  readSpaceThreadPage,
  toThreadSummaries,
  type ThreadAnchor,
  type ThreadSummary,
} from "./threadRecords";

describe("toThreadSummaries", () => {
  it.each<[string, unknown, ThreadSummary | null]>([
    [
      "an anchor of 0 in meta",
      { meta: { id: "thread.general.0", anchor_index: 0 }, message_count: 2, unread_count: 1 },
      {
        threadRoomId: "thread.general.0",
        parentRoomId: "general",
        anchorIndex: 0,
        replyCount: 2,
        unreadCount: 1,
      },
    ],
    [
      "meta wins over the record's own fields",
      { id: "own", anchor_index: 9, meta: { id: "thread.general.4", anchor_index: 4 } },
      {
        threadRoomId: "thread.general.4",
        parentRoomId: "general",
        anchorIndex: 4,
        replyCount: 0,
        unreadCount: 0,
      },
    ],
    [
      "own fields without meta; seconds become ms; participating kept",
      {
        id: "thread.general.7",
        anchor_index: 7,
        last_activity_at: 1_700_000_000,
        participating: false,
      },
      {
        threadRoomId: "thread.general.7",
        parentRoomId: "general",
        anchorIndex: 7,
        replyCount: 0,
        unreadCount: 0,
        lastActivityAt: 1_700_000_000_000,
        participating: false,
      },
    ],
    [
      "a participating that is not a boolean is left out",
      { id: "t", anchor_index: 1, participating: "yes", last_activity_at: 1_700_000_000_123 },
      {
        threadRoomId: "t",
        parentRoomId: "general",
        anchorIndex: 1,
        replyCount: 0,
        unreadCount: 0,
        lastActivityAt: 1_700_000_000_123,
      },
    ],
    ["no id", { anchor_index: 3, meta: { anchor_index: 3 } }, null],
    ["no anchor", { id: "thread.general.x" }, null],
    ["not an object", "thread.general.1", null],
  ])("%s", (_, record, expected) => {
    expect(toThreadSummaries("general", [record])).toEqual(expected ? [expected] : []);
  });

  it("answers no summaries for an answer that is not a list", () => {
    expect(toThreadSummaries("general", { threads: [] })).toEqual([]);
  });
});

describe("readSpaceThreadPage", () => {
  const thread = (id: string, parent?: string) => ({ id, anchor_index: 1, parent_room_id: parent });

  it("reads each thread for its own parent and drops threads without one", () => {
    const page = readSpaceThreadPage({
      threads: [thread("thread.a.1", "a"), thread("thread.x.1"), thread("thread.b.1", "b")],
      has_more: true,
      next_cursor: "25",
    });
    expect(page.threads.map((t) => [t.threadRoomId, t.parentRoomId])).toEqual([
      ["thread.a.1", "a"],
      ["thread.b.1", "b"],
    ]);
    expect([page.hasMore, page.nextCursor]).toEqual([true, "25"]);
  });

  it.each([
    ["more without a cursor", { has_more: true, next_cursor: null }],
    ["a cursor without more", { has_more: false, next_cursor: "25" }],
    ["nothing", {}],
    ["not an object", null],
  ])("has no more pages with %s", (_, answer) => {
    expect(readSpaceThreadPage(answer)).toEqual({ threads: [], hasMore: false, nextCursor: null });
  });
});

describe("mergeThreadAnchors", () => {
  const summary = (
    threadRoomId: string,
    anchorIndex: number,
    replyCount: number,
    lastActivityAt?: number,
  ): ThreadSummary => ({
    threadRoomId,
    parentRoomId: "general",
    anchorIndex,
    replyCount,
    unreadCount: 0,
    lastActivityAt,
  });
  const slot = (threadRoomId: string, messageCount: number, lastActivityAt?: number) => ({
    threadRoomId,
    messageCount,
    lastActivityAt,
  });

  it.each<[string, [number, ThreadAnchor][], ThreadSummary, ThreadAnchor]>([
    ["a new anchor is added", [], summary("t1", 1, 3, 10), slot("t1", 3, 10)],
    [
      "the same thread keeps the larger count",
      [[1, slot("t1", 5, 10)]],
      summary("t1", 1, 3, 20),
      slot("t1", 5, 20),
    ],
    [
      "the same thread keeps the later time",
      [[1, slot("t1", 2, 30)]],
      summary("t1", 1, 4, 20),
      slot("t1", 4, 30),
    ],
    [
      "a missing time takes the other",
      [[1, slot("t1", 2)]],
      summary("t1", 1, 2, 20),
      slot("t1", 2, 20),
    ],
    [
      "another thread replaces the slot",
      [[1, slot("t0", 9, 99)]],
      summary("t1", 1, 1, 5),
      slot("t1", 1, 5),
    ],
  ])("%s", (_, start, incoming, expected) => {
    const map = new Map(start);
    const merged = mergeThreadAnchors(map, [incoming]);
    expect(merged).not.toBe(map);
    expect(merged.get(incoming.anchorIndex)).toEqual(expected);
    expect(map).toEqual(new Map(start));
  });

  it("returns the same map when nothing changes", () => {
    const map = new Map([[1, slot("t1", 5, 30)]]);
    expect(mergeThreadAnchors(map, [summary("t1", 1, 3, 20), summary("t1", 1, 5)])).toBe(map);
  });
});
