import { describe, expect, it } from "vitest";
import { groupRoomsByKind, type RoomListEntry } from "../core/dashboardRules";
import { ApiError } from "../core/apiError";
import { deleteErrorText, resolveHomeQuery, roomsOfFilter } from "./homeQuery";

describe("resolveHomeQuery", () => {
  const none = { work: null, rooms: null };
  it.each([
    ["", none, { type: "show", tab: "recents", filter: null, tour: false }],
    ["?tour=1", none, { type: "show", tab: "recents", filter: null, tour: true }],
    ["?tab=work", none, { type: "show", tab: "work", filter: "tasks", tour: false }],
    [
      "?tab=work",
      { work: "docs", rooms: null },
      { type: "show", tab: "work", filter: "docs", tour: false },
    ],
    [
      "?tab=work",
      { work: "dms", rooms: null },
      { type: "show", tab: "work", filter: "tasks", tour: false },
    ],
    [
      "?tab=work&filter=tasks",
      { work: "docs", rooms: null },
      { type: "show", tab: "work", filter: "tasks", tour: false },
    ],
    [
      "?tab=rooms&filter=tasks",
      none,
      { type: "show", tab: "rooms", filter: "groups", tour: false },
    ],
    [
      "?tab=rooms",
      { work: null, rooms: "whatsapp" },
      { type: "show", tab: "rooms", filter: "whatsapp", tour: false },
    ],
    [
      "?tab=rooms",
      { work: null, rooms: "docs" },
      { type: "show", tab: "rooms", filter: "groups", tour: false },
    ],
    ["?tab=agents", none, { type: "show", tab: "people", filter: null, tour: false }],
    ["?tab=nonsense", none, { type: "show", tab: "recents", filter: null, tour: false }],
    ["?filter=skill_sets", none, { type: "skills" }],
    ["?tab=work&filter=skills", none, { type: "skills" }],
    ["?tab=space", none, { type: "space" }],
  ] as const)("%s with %j", (search, stored, action) => {
    expect(resolveHomeQuery(search, stored)).toEqual(action);
  });
});

describe("roomsOfFilter", () => {
  const entry = (
    room_id: string,
    kind: Record<string, unknown> | null,
    at: number,
  ): RoomListEntry => ({
    room_id,
    name: room_id,
    kind,
    muted: false,
    is_member: true,
    unread_count: 0,
    thread_unread_count: 0,
    last_activity_at: at,
  });
  const byKind = groupRoomsByKind(
    [
      entry("general", { type: "channel" }, 1),
      entry("wa", { type: "channel", channel: "whatsapp" }, 3),
      entry("dm.a.b", null, 2),
      entry("t1", { type: "task" }, 1),
      entry("t2", { type: "task" }, 5),
    ],
    new Set(),
    "a",
  );
  const ids = (list: RoomListEntry[]) => list.map((r) => r.room_id);

  it("lists WhatsApp rooms only under WhatsApp and tasks newest first", () => {
    expect(ids(roomsOfFilter(byKind, "groups"))).toEqual(["general"]);
    expect(ids(roomsOfFilter(byKind, "whatsapp"))).toEqual(["wa"]);
    expect(ids(roomsOfFilter(byKind, "dms"))).toEqual(["dm.a.b"]);
    expect(ids(roomsOfFilter(byKind, "tasks"))).toEqual(["t2", "t1"]);
  });
});

describe("deleteErrorText", () => {
  it.each([
    [new ApiError(500, "Error 500"), "Failed to delete"],
    [
      new ApiError(403, "Only the room's owners and admins can do that"),
      "Only the room's owners and admins can do that",
    ],
    [new Error(""), "Something went wrong"],
    ["boom", "Something went wrong"],
  ])("%s", (error, text) => {
    expect(deleteErrorText(error)).toBe(text);
  });
});
