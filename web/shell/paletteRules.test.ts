import { describe, expect, it } from "vitest";
import type { RoomListEntry } from "../core/dashboardRules";
import {
  messageName,
  paletteKindOf,
  paletteSections,
  paletteTarget,
  roomDisplayName,
  roomSubtitle,
  searchesMessages,
  searchTerms,
  type PaletteInput,
  type PaletteResult,
} from "./paletteRules";
import { agentRecord, roomEntry } from "./testing/paletteFixtures";

const ME = "nw-mira";

const room = roomEntry;
const agent = agentRecord;

const AGENTS = [
  agent(ME, "Mira", "user"),
  agent("nw-atlas", "Atlas"),
  agent("nw-ben", "Ben", "user"),
];

function input(over: Partial<PaletteInput>): PaletteInput {
  return { query: "", rooms: [], agents: AGENTS, me: ME, online: new Set(), hits: [], ...over };
}

const shape = (sections: ReturnType<typeof paletteSections>) =>
  sections.map((s) => [s.title, s.items.map((i) => i.name)]);

describe("the palette kind of a room", () => {
  it.each([
    [room("dm.nw-atlas.nw-mira", "x"), "dm"],
    [room("t1", "x", { type: "task" }), "task"],
    [room("d1", "x", { type: "doc" }), "doc"],
    [room("s1", "x", { type: "skill" }), "skill"],
    [room("ss1", "x", { type: "skill_set" }), "skill_set"],
    [room("l1", "x", { type: "log" }), null],
    [room("w1", "x", { type: "steps" }), "channel"],
    [room("g1", "x", null), "channel"],
    [room("wa", "x", { type: "group", channel: "whatsapp" }), "channel"],
  ])("%# %o is %s", (r, kind) => {
    expect(paletteKindOf(r)).toBe(kind);
  });
});

describe("room names and subtitles", () => {
  it.each([
    [room("dm.nw-atlas.nw-mira", "dm room"), "Atlas"],
    [room("dm.nw-mira.nw-gone", "dm room"), "dm room"],
    [room("general", "general"), "general"],
  ])("%# a room shows as %s", (r, name) => {
    expect(roomDisplayName(r, ME, AGENTS)).toBe(name);
  });

  const setA = room("set-a", "Writing", {
    type: "skill_set",
    handle: "writers",
    skills: [{ room_id: "sk" }, { room_id: "other" }],
  });
  const setB = room("set-b", "", { skill_set: { skills: [{ room_id: "sk" }] }, type: "skill_set" });
  const setC = room("set-c", "Third", { type: "skill_set", skills: [{ room_id: "sk" }] });
  const all = [setA, setB, setC];

  it.each([
    [
      room("sk", "Tone", { type: "skill", status: "published" }),
      "skill",
      [setA],
      "Skill · Published · in Writing",
    ],
    [
      room("sk", "Tone", { type: "skill", skill: { status: "draft" } }),
      "skill",
      all,
      "Skill · Draft · in Writing +2",
    ],
    [room("sk", "Tone", { type: "skill", status: "weird" }), "skill", [setB], "Skill · in set-b"],
    [setA, "skill_set", all, "Skill set · @writers · 2 skills"],
    [setC, "skill_set", all, "Skill set · 1 skill"],
    [
      room("ss0", "Empty", { type: "skill_set", handle: "" }),
      "skill_set",
      [],
      "Skill set · 0 skills",
    ],
    [room("d", "Plan", { type: "doc", status: "in_review" }), "doc", [], "Doc · In review"],
    [room("t", "Fix", { type: "task", status: "in_progress" }), "task", [], "Task · In progress"],
    [room("t", "Fix", { type: "task", status: "cancelled" }), "task", [], "Task · Cancelled"],
    [
      room("c", "general", { description: "  Company-wide  " }),
      "channel",
      [],
      "Channel · Company-wide",
    ],
    [room("c", "general", { description: "   " }), "channel", [], "Channel"],
    [room("dm.nw-atlas.nw-mira", "x"), "dm", [], "Direct message"],
  ] as const)("%# subtitle %s", (r, kind, rooms, subtitle) => {
    expect(roomSubtitle(r, kind, rooms)).toBe(subtitle);
  });
});

describe("the results", () => {
  it("lists the five most recently active rooms under Recent, never a log room", () => {
    const rooms = [
      room("a", "a", null, 1),
      room("b", "b", null),
      room("log", "log", { type: "log" }, 99),
      room("c", "c", null, 5),
      room("d", "d", null, 4),
      room("e", "e", null, 3),
      room("f", "f", null, 2),
    ];
    expect(shape(paletteSections(input({ rooms })))).toEqual([
      ["Recent", ["c", "d", "e", "f", "a"]],
    ]);
    expect(paletteSections(input({ rooms: [] }))).toEqual([]);
  });

  it("puts a room without an activity time after those with one", () => {
    const rooms = [room("b", "b", null), room("a", "a", null, 1)];
    expect(shape(paletteSections(input({ rooms })))).toEqual([["Recent", ["a", "b"]]]);
  });

  it("matches rooms, people and agents by case-insensitive substring, grouped in kind order", () => {
    const rooms = [
      room("t", "Ben's task", { type: "task" }, 3),
      room("dm.nw-ben.nw-mira", "dm", null, 2),
      room("c", "bench", null, 1),
    ];
    const sections = paletteSections(input({ query: "BEN", rooms, online: new Set(["nw-ben"]) }));
    expect(shape(sections)).toEqual([
      ["Channels", ["bench"]],
      ["Direct messages", ["Ben"]],
      ["Tasks", ["Ben's task"]],
      ["People and agents", ["Ben"]],
    ]);
    expect(sections[3]!.items[0]!.subtitle).toBe("Human · Online");
  });

  it("never lists the member themself, and says Agent and Offline for an offline agent", () => {
    const sections = paletteSections(input({ query: "a" }));
    expect(shape(sections)).toEqual([["People and agents", ["Atlas"]]]);
    expect(sections[0]!.items[0]!.subtitle).toBe("Agent · Offline");
  });

  it("does not trim the query", () => {
    const rooms = [room("c", "design", null)];
    expect(paletteSections(input({ query: " design", rooms }))).toEqual([]);
  });

  it("shows at most five of a kind, a work among the channels, newest first", () => {
    const rooms = Array.from({ length: 8 }, (_, i) => room(`c${i}`, `alpha ${i}`, null, i));
    rooms.push(room("w", "alpha work", { type: "steps" }, 100));
    const [channels] = paletteSections(input({ query: "alpha", rooms }));
    expect(channels!.items.map((i) => i.name)).toEqual([
      "alpha work",
      "alpha 7",
      "alpha 6",
      "alpha 5",
      "alpha 4",
    ]);
  });

  it("shows at most five people and agents", () => {
    const many = Array.from({ length: 7 }, (_, i) => agent(`a${i}`, `Bot ${i}`));
    const [people] = paletteSections(input({ query: "bot", agents: many }));
    expect(people!.items.map((i) => i.id)).toEqual(["a0", "a1", "a2", "a3", "a4"]);
  });

  it.each([
    [{ sender: "nw-atlas" }, "general", "Atlas in general"],
    [{ sender: "nw-unknown" }, "general", "nw-unknown in general"],
    [
      { sender: "wa-0123456789abcdef", sender_kind: "external", sender_name: "Rosa Diaz" },
      "general",
      "Rosa Diaz in general",
    ],
    [{ sender: "nw-atlas" }, "dm.nw-ben.nw-mira", "Atlas in Ben"],
    [{ sender: "nw-atlas" }, "gone-room", "Atlas in gone-room"],
  ])("%# a message hit from %o in %s reads %s", (who, roomId, subtitle) => {
    const rooms = [room("general", "general"), room("dm.nw-ben.nw-mira", "dm")];
    const hit = { room_id: roomId, global_index: 7, text: "zzz", ...who };
    const sections = paletteSections(input({ query: "zzz", rooms, hits: [hit] }));
    expect(sections).toEqual([
      {
        title: "Messages",
        items: [{ kind: "message", id: `msg-${roomId}-7`, name: "zzz", subtitle, message: hit }],
      },
    ]);
  });

  it("gives hits of the same index in two rooms their own ids", () => {
    const rooms = [room("general", "general"), room("launch", "launch")];
    const hits = ["general", "launch"].map((room_id) => ({
      room_id,
      global_index: 7,
      sender: "nw-atlas",
      text: "zzz",
    }));
    const [messages] = paletteSections(input({ query: "zzz", rooms, hits }));
    const ids = messages!.items.map((item) => item.id);
    expect(ids).toEqual(["msg-general-7", "msg-launch-7"]);
  });
});

describe("message names and search terms", () => {
  it.each([
    ["x".repeat(100), `${"x".repeat(60)}...`],
    ["x".repeat(60), "x".repeat(60)],
    ["short", "short"],
  ])("%# cuts %s", (text, name) => {
    expect(messageName(text)).toBe(name);
  });

  it.each([
    ["ab", false],
    [" ab ", false],
    ["abc", true],
  ])("%# searches messages for %j: %s", (query, yes) => {
    expect(searchesMessages(query)).toBe(yes);
  });

  it.each([
    ["abc", ["abc"]],
    ["  a   b\tc ", ["a", "b", "c"]],
    ["1 2 3 4 5 6 7 8 9 10 11", ["1", "2", "3", "4", "5", "6", "7", "8", "9", "10"]],
  ])("%# terms of %j", (query, terms) => {
    expect(searchTerms(query)).toEqual(terms);
  });
});

describe("where a choice leads", () => {
  const of = (r: RoomListEntry): PaletteResult => ({
    kind: "channel",
    id: r.room_id,
    name: "",
    subtitle: "",
    room: r,
  });
  it.each([
    [of(room("sk 1", "x", { type: "skill" })), { path: "/dashboard/skills/sk%201" }],
    [of(room("ss", "x", { type: "skill_set" })), { path: "/dashboard/skill-sets/ss" }],
    [of(room("d", "x", { type: "doc" })), { path: "/dashboard/documents/d" }],
    [of(room("t", "x", { type: "task" })), { path: "/dashboard/rooms/t" }],
    [of(room("dm.a.b", "x")), { path: "/dashboard/rooms/dm.a.b" }],
    [
      { kind: "agent", id: "nw-atlas", name: "", subtitle: "", agent: AGENTS[1]! } as PaletteResult,
      { dmWith: "nw-atlas" },
    ],
    [
      {
        kind: "message",
        id: "msg-4",
        name: "",
        subtitle: "",
        message: { room_id: "general", global_index: 4, sender: "x", text: "" },
      } as PaletteResult,
      { path: "/dashboard/rooms/general", state: { targetMessageIndex: 4 } },
    ],
  ])("%# %o", (result, target) => {
    expect(paletteTarget(result)).toEqual(target);
  });
});
