process.env.TZ = "Europe/Berlin";

import { describe, expect, it } from "vitest";
import type { RoomListEntry } from "../core/dashboardRules";
import type { Entry } from "../core/entry";
import type { ThreadSummary } from "../core/threadRecords";
import {
  bucketByDay,
  buildInboxItems,
  countInboxItems,
  docsAwaitingMyReview,
  filterInboxItems,
  inboxPlacement,
  inboxRow,
  inboxRowLabel,
  loadedLastIndex,
  markThreadsRead,
  shortTime,
  unreadDocDiscussions,
  unreadThreads,
  type RowContext,
} from "./inboxRules";

const doc = (id: string, kind: Record<string, unknown>, extra: Partial<RoomListEntry> = {}) =>
  ({
    room_id: id,
    name: id.toUpperCase(),
    kind: { type: "doc", ...kind },
    muted: false,
    is_member: true,
    unread_count: 0,
    thread_unread_count: 0,
    ...extra,
  }) as RoomListEntry;

const thread = (id: string, extra: Partial<ThreadSummary> = {}): ThreadSummary => ({
  threadRoomId: id,
  parentRoomId: "general",
  anchorIndex: 12,
  replyCount: 2,
  unreadCount: 2,
  lastActivityAt: 1_000,
  ...extra,
});

const entry = (index: number, sender: string, text?: string, files: string[] = []): Entry =>
  ({
    global_index: index,
    sender,
    payload: {
      type: "message",
      parts: [
        ...files.map((name) => ({
          kind: "file",
          file: { upload_id: name, name, mime_type: "application/pdf", size: 1 },
        })),
        ...(text === undefined ? [] : [{ kind: "text", text }]),
      ],
    },
  }) as unknown as Entry;

function itemsOf(rooms: RoomListEntry[], threads: ThreadSummary[], me = "alice") {
  const awaiting = docsAwaitingMyReview(rooms, me);
  return buildInboxItems(awaiting, unreadThreads(threads), unreadDocDiscussions(rooms, awaiting));
}

describe("which items the inbox lists", () => {
  it.each([
    [
      "in review for me with an unread discussion: once, as a review",
      [doc("d1", { status: "in_review", reviewers: ["alice"] }, { unread_count: 3 })],
      ["review:d1"],
    ],
    [
      "muted with unread messages: absent",
      [doc("d1", { status: "draft" }, { unread_count: 3, muted: true })],
      [],
    ],
    [
      "in review for someone else: absent",
      [doc("d1", { status: "in_review", reviewers: ["bob"] })],
      [],
    ],
    [
      "in review for someone else with unread messages: a discussion",
      [doc("d1", { status: "in_review", reviewers: ["bob"] }, { unread_count: 1 })],
      ["discussion:d1"],
    ],
  ])("%s", (_case, rooms, ids) => {
    expect(itemsOf(rooms, []).map((item) => item.id)).toEqual(ids);
  });

  it("lists reviews, then discussions, then threads with unread replies, and counts by tab", () => {
    const items = itemsOf(
      [
        doc("talk", { status: "draft" }, { unread_count: 1 }),
        doc("rev", { status: "in_review", reviewers: ["alice"] }),
      ],
      [thread("t.read", { unreadCount: 0 }), thread("t.new")],
    );
    expect(items.map((item) => item.id)).toEqual(["review:rev", "discussion:talk", "reply:t.new"]);
    expect(countInboxItems(items)).toEqual({ all: 3, reviews: 1, discussions: 1, replies: 1 });
    expect(filterInboxItems(items, "replies").map((item) => item.id)).toEqual(["reply:t.new"]);
    expect(filterInboxItems(items, "all")).toHaveLength(3);
  });

  it("lists no reviews without my id", () => {
    expect(
      docsAwaitingMyReview([doc("d", { status: "in_review", reviewers: ["alice"] })], null),
    ).toEqual([]);
  });
});

describe("day sections", () => {
  const at = (y: number, m: number, d: number, h: number, min = 0) =>
    new Date(y, m - 1, d, h, min).getTime();

  it.each([
    ["23:50 yesterday seen at 00:10", at(2026, 5, 4, 23, 50), at(2026, 5, 5, 0, 10), "week"],
    ["earlier today", at(2026, 5, 5, 0, 1), at(2026, 5, 5, 0, 10), "today"],
    ["6 calendar days back across a clock change", at(2026, 3, 27, 10), at(2026, 4, 2, 10), "week"],
    [
      "7 calendar days back across a clock change",
      at(2026, 3, 26, 10),
      at(2026, 4, 2, 10),
      "earlier",
    ],
    ["no time", undefined, at(2026, 5, 5, 0, 10), "earlier"],
    ["a time that is not finite", Number.NaN, at(2026, 5, 5, 0, 10), "earlier"],
  ])("%s", (_case, time, now, bucket) => {
    const buckets = bucketByDay([{ time }], (item) => item.time, now);
    expect(buckets[bucket as keyof typeof buckets]).toHaveLength(1);
  });

  it("sorts newest first with timeless items last", () => {
    const now = at(2026, 5, 5, 12);
    const items = [{ t: undefined }, { t: now - 10 }, { t: now - 1 }, { t: now - 30 * 86_400_000 }];
    const buckets = bucketByDay(items, (item) => item.t, now);
    expect(buckets.today.map((item) => item.t)).toEqual([now - 1, now - 10]);
    expect(buckets.earlier.map((item) => item.t)).toEqual([now - 30 * 86_400_000, undefined]);
  });
});

describe("short times", () => {
  const now = 10 * 86_400_000 * 7;
  it.each([
    [now - 59_000, "now"],
    [now + 60 * 60_000, "now"],
    [now - 5 * 60_000 - 59_000, "5m"],
    [now - 23 * 3_600_000 - 59 * 60_000, "23h"],
    [now - 3 * 86_400_000, "3d"],
    [now - 8 * 86_400_000, "1w"],
    [now - 20 * 86_400_000, "2w"],
  ])("%s", (time, text) => {
    expect(shortTime(time, now)).toBe(text);
  });
});

describe("the last index of a thread's loaded replies", () => {
  const replies = [entry(40, "bob"), entry(42, "bob"), entry(41, "bob")];
  it.each([
    ["read for the current activity", 2_000, { lastActivityAt: 2_000, entries: replies }, 42],
    ["read for an older activity", 3_000, { lastActivityAt: 2_000, entries: replies }, undefined],
    ["a failed read", 2_000, { lastActivityAt: 2_000, entries: null }, undefined],
    ["never read", 2_000, undefined, undefined],
  ])("%s", (_case, activity, latest, index) => {
    expect(loadedLastIndex({ lastActivityAt: activity }, latest)).toBe(index);
  });
});

describe("marking threads read", () => {
  it("counts each failure once and keeps at most 4 in flight", async () => {
    let inFlight = 0;
    let most = 0;
    const committed: number[] = [];
    const threads = Array.from({ length: 9 }, (_, i) => thread(`t${i}`, { anchorIndex: i }));
    const failed = await markThreadsRead(
      threads,
      async (t) => {
        inFlight++;
        most = Math.max(most, inFlight);
        await new Promise((resolve) => setTimeout(resolve, 1));
        inFlight--;
        if (t.anchorIndex === 3) throw new Error("500");
        return t.anchorIndex === 5 ? undefined : t.anchorIndex + 100;
      },
      async (_t, index) => {
        if (index === 107) throw new Error("500");
        committed.push(index);
      },
    );
    expect(failed).toBe(2);
    expect(most).toBe(4);
    expect(committed.sort()).toEqual([100, 101, 102, 104, 106, 108]);
  });
});

describe("row models", () => {
  const names: Record<string, string> = { bob: "Bob", carol: "Carol" };
  const base: RowContext = {
    me: "alice",
    nameOf: (id) => names[id],
    roomOf: () => undefined,
    anchorOf: () => undefined,
    repliesOf: () => undefined,
  };
  const reviewOf = (kind: Record<string, unknown>) =>
    inboxRow(
      { kind: "review", id: "review:d", room: doc("d", { status: "in_review", ...kind }) },
      base,
    );

  it.each([
    ["owner known", { owner: "bob", version_count: 3 }, "Bob", "Doc · v3"],
    ["owner without a name", { owner: "zed", version_count: 0 }, "zed", "Doc"],
    ["no owner", {}, "Someone", "Doc"],
  ])("review, %s", (_case, kind, who, where) => {
    const row = reviewOf(kind);
    expect([row.who, row.where, row.verb]).toEqual([who, where, "asked for your review"]);
  });

  it("discussion: the unread count and the room id when there is no name", () => {
    const room = doc("d", { status: "draft" }, { unread_count: 1, name: "" });
    const row = inboxRow({ kind: "discussion", id: "discussion:d", room }, base);
    expect(inboxRowLabel("discussion", row)).toBe(
      "Doc discussion 1 new message: d, discussion in Doc, unread",
    );
  });

  const replyCase = (ctx: Partial<RowContext>, t: Partial<ThreadSummary> = {}) =>
    inboxRow({ kind: "reply", id: "reply:t", thread: thread("t", t) }, { ...base, ...ctx });

  it.each([
    ["nothing loaded", {}, {}, ["A thread", "2 new replies", "Message #12", undefined, "#general"]],
    [
      "anchor loaded without text",
      { anchorOf: () => entry(12, "carol") },
      {},
      ["Carol", "2 new replies", "No text", undefined, "#general"],
    ],
    [
      "replies loaded, the newest an attachment",
      {
        anchorOf: () => entry(12, "carol", "  **Plan** "),
        repliesOf: () => ({
          lastActivityAt: 1_000,
          entries: [entry(1, "bob", "ok"), entry(2, "zed", "", ["a.pdf"])],
        }),
      },
      { unreadCount: 1 },
      ["zed", "replied", "Plan", "a.pdf", "#general"],
    ],
    [
      "a failed read of replies",
      { repliesOf: () => ({ lastActivityAt: 1_000, entries: null }) },
      {},
      ["A thread", "2 new replies", "Message #12", undefined, "#general"],
    ],
    [
      "reply without text",
      { repliesOf: () => ({ lastActivityAt: 1_000, entries: [entry(1, "bob")] }) },
      {},
      ["Bob", "replied", "Message #12", "No text", "#general"],
    ],
    [
      "direct message with a named peer",
      {},
      { parentRoomId: "dm.alice.bob" },
      ["A thread", "2 new replies", "Message #12", undefined, "DM with Bob"],
    ],
    [
      "direct message with only the room's name",
      { roomOf: () => doc("dm.alice.zed", {}, { name: "Zed Z" }) },
      { parentRoomId: "dm.alice.zed" },
      ["A thread", "2 new replies", "Message #12", undefined, "DM with Zed Z"],
    ],
    [
      "direct message with neither",
      {},
      { parentRoomId: "dm.alice.zed" },
      ["A thread", "2 new replies", "Message #12", undefined, "Direct message"],
    ],
    [
      "channel by its name",
      { roomOf: () => doc("general", {}, { name: "General" }) },
      {},
      ["A thread", "2 new replies", "Message #12", undefined, "#General"],
    ],
  ])("reply, %s", (_case, ctx, t, [who, verb, title, snippet, where]) => {
    const row = replyCase(ctx as Partial<RowContext>, t);
    expect([row.who, row.verb, row.title, row.snippet, row.where]).toEqual([
      who,
      verb,
      title,
      snippet,
      where,
    ]);
  });

  it("labels a read reply without the unread mark", () => {
    const row = replyCase({}, { unreadCount: 0 });
    expect(inboxRowLabel("reply", row)).toBe(
      "A thread 0 new replies: Message #12, thread in #general",
    );
  });
});

describe("placement", () => {
  const button = { left: 0, top: 400, width: 240, height: 32 };
  it.each([
    [
      "beside the button, held 8 px above the bottom",
      { windowWidth: 1280, windowHeight: 700, zoom: 1, anchor: button, inboxHeight: 600 },
      { width: 440, left: 248, top: 92 },
    ],
    [
      "an anchor scrolled out of view: centred",
      {
        windowWidth: 1280,
        windowHeight: 700,
        zoom: 1,
        anchor: { ...button, left: -300 },
        inboxHeight: 600,
      },
      { width: 440, left: 420, top: 50 },
    ],
    [
      "no anchor: centred",
      { windowWidth: 1280, windowHeight: 700, zoom: 1, anchor: null, inboxHeight: 300 },
      { width: 440, left: 420, top: 200 },
    ],
    [
      "narrower than 1024 px: centred even with an anchor",
      { windowWidth: 900, windowHeight: 700, zoom: 1, anchor: button, inboxHeight: 300 },
      { width: 440, left: 230, top: 200 },
    ],
    [
      "700 px wide: a sheet",
      { windowWidth: 700, windowHeight: 700, zoom: 1, anchor: button, inboxHeight: 300 },
      null,
    ],
    [
      "zoom 1.25: sizes in zoomed pixels",
      {
        windowWidth: 1600,
        windowHeight: 1000,
        zoom: 1.25,
        anchor: { left: 0, top: 100, width: 300, height: 40 },
        inboxHeight: 500,
      },
      { width: 440, left: 248, top: 80 },
    ],
    [
      "zoom 1.25 on a 900 px window: a sheet",
      { windowWidth: 900, windowHeight: 800, zoom: 1.25, anchor: null, inboxHeight: 500 },
      null,
    ],
  ])("%s", (_case, input, placement) => {
    expect(inboxPlacement(input)).toEqual(placement);
  });
});
