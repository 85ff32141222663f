import { describe, expect, it } from "vitest";
import {
  buildRoomEntry,
  groupRoomsByKind,
  lastMessageOfEntry,
  newerLastMessage,
  readLastMessage,
  roomsSnapshotData,
  type RoomListEntry,
} from "./dashboardRules";
import type { Entry, Part } from "./entry";
import { extractMentions, displayMentions, mentionDirectoryOf } from "./mentions";
import { dmPeer, effectiveRoomRole, lastMessagePreview, roomKindOf, roomPath } from "./roomRecords";
import { runPool } from "./runPool";

const withParts = (parts: Part[], fields: Partial<Entry> = {}): Entry => ({
  global_index: 7,
  sender: "bob",
  timestamp_ms: 123,
  payload: { type: "message", parts },
  ...fields,
});
const text = (t: string): Part => ({ kind: "text", text: t });
const file: Part = {
  kind: "file",
  file: { upload_id: "u", name: "a.png", mime_type: "image/png", size: 1 },
};

describe("LastMessage of a live entry", () => {
  const long = "é".repeat(139) + "  😀😀";
  it.each([
    [
      "joins text parts with blanks and collapses white space",
      [text(" hello\n"), text("\tworld  ")],
      "hello world",
    ],
    [
      "cuts at 140 code points, trims, and appends an ellipsis",
      [text(long)],
      `${"é".repeat(139)}…`,
    ],
    ["keeps exactly 140 code points", [text("😀".repeat(140))], "😀".repeat(140)],
    ["says [file] without text", [file, text("  ")], "[file]"],
    ["says [data] for data alone", [{ kind: "data", data: { a: 1 } } as Part], "[data]"],
    ["is empty without any part", [], ""],
  ])("%s", (_name, parts, expected) => {
    expect(lastMessageOfEntry(withParts(parts))).toEqual({
      index: 7,
      from: "bob",
      text: expected,
      at: 123,
    });
  });

  it("is none for system entries", () => {
    expect(lastMessageOfEntry(withParts([text("x")], { sender: "system" }))).toBeUndefined();
    expect(
      lastMessageOfEntry(withParts([], { payload: { type: "system", kind: "room_closed" } })),
    ).toBeUndefined();
  });

  it("reads the engine's only with a number index and text fields; the higher index wins", () => {
    expect(readLastMessage({ index: "3", from: "a", text: "t" })).toBeUndefined();
    expect(readLastMessage({ index: 3, from: "a", text: "t" })).toEqual({
      index: 3,
      from: "a",
      text: "t",
      at: 0,
    });
    const a = { index: 3, from: "a", text: "a", at: 1 };
    const b = { index: 4, from: "b", text: "b", at: 0 };
    expect([
      newerLastMessage(a, b),
      newerLastMessage(b, a),
      newerLastMessage(undefined, a),
    ]).toEqual([b, b, a]);
  });
});

describe("building an entry from a fetch", () => {
  const prev = (fields: Partial<RoomListEntry>): RoomListEntry => ({
    room_id: "r",
    name: "r",
    kind: null,
    muted: false,
    is_member: true,
    unread_count: 0,
    thread_unread_count: 0,
    ...fields,
  });
  const ctx = { activeRoom: null, fetchSeq: 10 };
  const T = 1_750_000_000_000;

  it.each([
    [
      "engine count when nothing newer is known",
      {},
      { last_activity_at: T + 2000, unread_count: 4 },
      4,
    ],
    [
      "client count when its activity is newer",
      { last_activity_at: T + 3000, unread_count: 1 },
      { last_activity_at: T + 2000, unread_count: 4 },
      1,
    ],
    [
      "0 when read through the engine's activity",
      { last_activity_at: T + 1000, read_through_at: T + 2000 },
      { last_activity_at: T + 2000, unread_count: 4 },
      0,
    ],
    [
      "engine count when the read mark is older",
      { last_activity_at: T + 1000, read_through_at: T + 1500 },
      { last_activity_at: T + 2000, unread_count: 4 },
      4,
    ],
  ])("unread: %s", (_name, before, room, expected) => {
    expect(buildRoomEntry({ id: "r", ...room }, prev(before), ctx).unread_count).toBe(expected);
  });

  it("zeroes the active room and moves its read mark to the activity", () => {
    const built = buildRoomEntry({ id: "r", last_activity_at: 5, unread_count: 3 }, undefined, {
      ...ctx,
      activeRoom: "r",
    });
    expect([built.unread_count, built.read_through_at, built.last_activity_at]).toEqual([
      0, 5000, 5000,
    ]);
  });

  it.each([
    [
      "a live thread entry after the fetch started wins over a missing engine time",
      { thread_live_seq: 11, thread_unread_count: 2 },
      {},
      2,
    ],
    [
      "one counted before the fetch started does not",
      { thread_live_seq: 9, thread_unread_count: 2 },
      { thread_unread_count: 5 },
      5,
    ],
    [
      "newer client thread activity wins",
      { thread_activity_at: T + 3000, thread_unread_count: 1 },
      { thread_activity_at: T + 2000, thread_unread_count: 5 },
      1,
    ],
    [
      "else the engine's",
      { thread_activity_at: T + 1000, thread_unread_count: 1 },
      { thread_activity_at: T + 2000, thread_unread_count: 5 },
      5,
    ],
  ])("threads: %s", (_name, before, room, expected) => {
    expect(buildRoomEntry({ id: "r", ...room }, prev(before), ctx).thread_unread_count).toBe(
      expected,
    );
  });

  it("reads muted and membership strictly", () => {
    const built = buildRoomEntry({ id: "r", muted: "yes" }, undefined, ctx);
    expect([built.muted, built.is_member]).toEqual([false, true]);
  });
});

describe("groups", () => {
  const entry = (
    id: string,
    at: number,
    kind: Record<string, unknown> | null = null,
  ): RoomListEntry => ({
    room_id: id,
    name: id,
    kind,
    muted: false,
    is_member: true,
    unread_count: 0,
    thread_unread_count: 0,
    last_activity_at: at,
  });

  it("sorts each group newest first and keeps unchanged groups' arrays", () => {
    const a = entry("a", 1);
    const b = entry("b", 3);
    const t = entry("t", 2, { type: "task" });
    const first = groupRoomsByKind([a, b, t], new Set(), "me");
    expect(first.group).toEqual([b, a]);
    const t2 = { ...t, unread_count: 1 };
    const second = groupRoomsByKind([a, b, t2], new Set(), "me", first);
    expect(second.group).toBe(first.group);
    expect(second.task).not.toBe(first.task);
  });

  it("reduces steps in the rooms snapshot", () => {
    const [room] = roomsSnapshotData([
      {
        id: "w",
        kind: {
          type: "steps",
          steps: [{ id: "s1", description: "Title\nbody", status: "pending", verifier: "none" }],
        },
      },
    ]);
    expect((room!.kind as { steps: unknown[] }).steps).toEqual([
      { id: "s1", assignees: undefined, status: "pending", description: "Title" },
    ]);
  });
});

describe("room records", () => {
  it.each([
    [{ id: "dm.a.b" }, "dm", "/dashboard/rooms/dm.a.b"],
    [{ id: "s", kind: { type: "skill" } }, "skill", "/dashboard/skills/s"],
    [{ id: "ss", kind: { type: "skill_set" } }, "skill_set", "/dashboard/skill-sets/ss"],
    [{ id: "d", kind: { type: "doc" } }, "doc", "/dashboard/documents/d"],
    [{ id: "l", kind: { type: "log" } }, "log", "/dashboard/logs"],
    [{ id: "x", kind: { type: "whatever" } }, "group", "/dashboard/rooms/x"],
  ])("kind and path of %j", (room, kind, path) => {
    expect([roomKindOf(room), roomPath(room)]).toEqual([kind, path]);
  });

  it.each([
    ["member", "owner", "general", "owner"],
    ["member", "admin", "dm.a.b", "member"],
    ["member", "admin", "thread.dm.a.b.3", "member"],
    [null, "owner", "general", null],
    ["readonly", "member", "general", "readonly"],
  ])("effective role %s/%s in %s", (roomRole, orgRole, room, expected) => {
    expect(effectiveRoomRole(roomRole, orgRole, room)).toBe(expected);
  });

  it.each([
    [{ from: "me", text: "**hi** `x`" }, false, "You: hi x"],
    [{ from: "bob", text: "## Title" }, true, "Title"],
    [{ from: "bob", text: "> quote ~~old~~" }, false, "Bob: quote old"],
  ])("preview of %j", (last, dm, expected) => {
    expect(lastMessagePreview(last, "me", dm, () => "Bob")).toBe(expected);
  });

  it("finds the DM peer and the mentions", () => {
    expect([dmPeer("dm.me.bob", "me"), dmPeer("dm.bob.me", "me")]).toEqual(["bob", "bob"]);
    expect(extractMentions("@atlas hi @nw-scout and @atlas")).toEqual(["atlas", "nw-scout"]);
    const directory = mentionDirectoryOf([{ agent_id: "nw-scout", username: "scout" }]);
    expect(displayMentions("ask @nw-scout or @x", directory)).toBe("ask @scout or @x");
  });

  it("runs at most n workers at a time, in order", async () => {
    let running = 0;
    let peak = 0;
    const order: number[] = [];
    await runPool([1, 2, 3, 4, 5], 2, async (item) => {
      running += 1;
      peak = Math.max(peak, running);
      order.push(item);
      await new Promise((done) => setTimeout(done, 1));
      running -= 1;
    });
    expect([peak, order]).toEqual([2, [1, 2, 3, 4, 5]]);
  });
});
