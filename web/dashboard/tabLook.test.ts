import { describe, expect, it } from "vitest";
import type { Agent, RoomListEntry } from "../core/dashboardRules";
import { tabLook, type TabLookSource } from "./tabLook";

function room(id: string, fields: Partial<RoomListEntry> = {}): RoomListEntry {
  return {
    room_id: id,
    name: id,
    kind: null,
    muted: false,
    is_member: true,
    unread_count: 0,
    thread_unread_count: 0,
    ...fields,
  };
}

const rooms = new Map(
  [
    room("general", { unread_count: 4, thread_unread_count: 2 }),
    room("quiet", { muted: true, unread_count: 7 }),
    room("t1", { name: "Fix uploads", kind: { type: "task" } }),
    room("d1", { name: "", kind: { type: "doc" } }),
    room("log1", { name: "Agent log", kind: { type: "log" } }),
    room("dm.me.ada", { name: "ignored", unread_count: 1, thread_unread_count: 2 }),
    room("dm.me.ghost", { name: "" }),
    room("a b", { name: "Spaced" }),
  ].map((r) => [r.room_id, r]),
);
const agents = new Map([["ada", { agent_id: "ada", name: "Ada" } as Agent]]);
const data = {
  room: (id: string) => rooms.get(id),
  agent: (id: string) => agents.get(id),
  me: "me",
};

const look = (path: string, extra: Partial<TabLookSource> = {}) =>
  tabLook({ path, ...extra }, data);

describe("tab labels", () => {
  it.each<[string, Partial<TabLookSource>, ReturnType<typeof look>]>([
    ["/dashboard/rooms/general", {}, { label: "general", kind: "group", count: 4 }],
    ["/dashboard/rooms/quiet", {}, { label: "quiet", kind: "group", count: 0 }],
    ["/dashboard/rooms/t1", {}, { label: "Fix uploads", kind: "task", count: 0 }],
    ["/dashboard/documents/d1", {}, { label: "Doc", kind: "doc", count: 0 }],
    ["/dashboard/rooms/log1", {}, { label: "Agent log", kind: "page", count: 0 }],
    ["/dashboard/rooms/dm.me.ada", {}, { label: "Ada", kind: "dm", peer: "ada", count: 3 }],
    [
      "/dashboard/rooms/dm.me.ghost",
      {},
      { label: "Direct message", kind: "dm", peer: "ghost", count: 0 },
    ],
    ["/dashboard/rooms/a%20b", {}, { label: "Spaced", kind: "group", count: 0 }],
    ["/dashboard/rooms/%E0%A4%A", {}, { label: "Room", kind: "page", count: 0 }],
    [
      "/dashboard/rooms/gone",
      { title: "Old name", kind: "task", titleAt: "/dashboard/rooms/gone" },
      { label: "Old name", kind: "task", count: 0 },
    ],
    [
      "/dashboard/rooms/gone",
      { title: "Other page", kind: "weird", titleAt: "/dashboard/rooms/elsewhere" },
      { label: "Room", kind: "page", count: 0 },
    ],
    ["/dashboard/skills/gone", {}, { label: "Skill", kind: "page", count: 0 }],
    ["/dashboard/skill-sets/gone", {}, { label: "Skill set", kind: "page", count: 0 }],
    ["/dashboard/marketplace/t9/edit", {}, { label: "Marketplace", kind: "page", count: 0 }],
    ["/dashboard/connections/whatsapp", {}, { label: "Connections", kind: "page", count: 0 }],
    ["/dashboard?tab=rooms&filter=dms", {}, { label: "Conversations", kind: "page", count: 0 }],
    ["/dashboard?tab=work", {}, { label: "Work", kind: "page", count: 0 }],
    ["/dashboard?tab=people", {}, { label: "People", kind: "page", count: 0 }],
    ["/dashboard?tab=skills", {}, { label: "Skills", kind: "page", count: 0 }],
    ["/dashboard?tab=recents", {}, { label: "Home", kind: "page", count: 0 }],
    ["/dashboard", { title: "Anything" }, { label: "Home", kind: "page", count: 0 }],
    ["/dashboard/documents", {}, { label: "Docs", kind: "page", count: 0 }],
    ["/dashboard/works", {}, { label: "Works", kind: "page", count: 0 }],
    ["/dashboard/menu", {}, { label: "Page", kind: "page", count: 0 }],
  ])("%s %j", (path, extra, expected) => {
    expect(look(path, extra)).toEqual(expected);
  });
});
