import { describe, expect, it } from "vitest";
import { readStreamEvent, StreamLineReader, type StreamEventName } from "./streamEvents";

const ctx = { space: "northwind", now: 5000 };
const avatar = { hash: "0123456789abcdef".repeat(4), mime: "image/webp", updated_at_ms: 7 };

describe("stream event readers", () => {
  it.each<[string, StreamEventName, unknown, unknown]>([
    [
      "an entry",
      "entry",
      { room_id: "r", entry: { global_index: 0 } },
      { room_id: "r", entry: { global_index: 0 } },
    ],
    [
      "an entry's parent room, when a string",
      "entry",
      { room_id: "r", parent_room_id: 4, entry: { global_index: 1 } },
      { room_id: "r", entry: { global_index: 1 } },
    ],
    ["an entry without an index", "entry", { room_id: "r", entry: { global_index: null } }, null],
    ["an entry without a room", "entry", { room_id: "", entry: { global_index: 1 } }, null],
    [
      "typing, unchanged",
      "typing",
      { room_id: "r", agent_id: "a", typing: false },
      { room_id: "r", agent_id: "a", typing: false },
    ],
    ["presence without a boolean", "presence", { agent_id: "a", online: "yes" }, null],
    [
      "a working status line",
      "agent_status",
      { agent_id: "a", state: "working", room_id: "r", text: "t", at_ms: 3 },
      { agent_id: "a", line: { state: "working", room_id: "r", text: "t", at_ms: 3 } },
    ],
    [
      "a status line without time or room",
      "agent_status",
      { agent_id: "a", state: "idle", room_id: "", text: "" },
      { agent_id: "a", line: { state: "idle", room_id: null, text: "", at_ms: 5000 } },
    ],
    [
      "a status with an unknown state clears the line",
      "agent_status",
      { agent_id: "a", state: "asleep", text: "z" },
      { agent_id: "a", line: null },
    ],
    [
      "a mandate update's defaults",
      "mandate_update",
      { agent_id: "a" },
      { agent_id: "a", revision: 0, hash: "" },
    ],
    [
      "a thread update at anchor 0, ids from meta",
      "thread_update",
      { room_id: "r", meta: { anchor_index: 0, thread_room_id: "thread.r.0" } },
      {
        room_id: "r",
        anchor_index: 0,
        thread_room_id: "thread.r.0",
        message_count: 0,
        last_activity_at: undefined,
      },
    ],
    [
      "a thread update names the parent room first",
      "thread_update",
      {
        room_id: "thread.r.2",
        parent_room_id: "r",
        anchor_index: 2,
        id: "thread.r.2",
        message_count: 4,
        last_activity_at: "x",
      },
      {
        room_id: "r",
        anchor_index: 2,
        thread_room_id: "thread.r.2",
        message_count: 4,
        last_activity_at: "x",
      },
    ],
    [
      "a thread update without a thread id",
      "thread_update",
      { room_id: "r", anchor_index: 1 },
      null,
    ],
    [
      "an offset without time",
      "offset_update",
      { room_id: "r", agent_id: "a", index: 9 },
      { room_id: "r", agent_id: "a", index: 9, at_ms: null },
    ],
    [
      "a reaction with a fractional index",
      "reaction_update",
      { room_id: "r", index: 1.5, emoji: "x", agent_id: "a", action: "add", count: 1 },
      null,
    ],
    [
      "a reaction with another action",
      "reaction_update",
      { room_id: "r", index: 1, emoji: "x", agent_id: "a", action: "toggle", count: 1 },
      null,
    ],
    [
      "a steps update in the current space",
      "steps_update",
      { room_id: "w", step_id: "s", step: { id: "s" } },
      { space_id: "northwind", room_id: "w", step_id: "s", step: { id: "s" } },
    ],
    ["a steps update without its step", "steps_update", { room_id: "w", step_id: "s" }, null],
    ["an active work update without kind", "work_update", { room_id: "w", status: "active" }, null],
    [
      "an archived work update without kind",
      "work_update",
      { room_id: "w", status: "archived", last_activity_at: 1700000000 },
      {
        space_id: "northwind",
        room_id: "w",
        status: "archived",
        kind: null,
        last_activity_at: 1700000000000,
      },
    ],
    [
      "a work update with another status",
      "work_update",
      { room_id: "w", status: "paused", kind: {} },
      null,
    ],
    [
      "an agent update with a valid avatar",
      "agent_update",
      { agent_id: "a", name: "A", username: null, avatar },
      { space_id: "northwind", agent_id: "a", name: "A", username: null, avatar },
    ],
    [
      "an agent update with a broken avatar and an empty name",
      "agent_update",
      { agent_id: "a", name: "", avatar: { ...avatar, hash: "ABC" } },
      { space_id: "northwind", agent_id: "a", avatar: null },
    ],
    ["data that is no object", "presence", ["a", true], null],
  ])("%s", (_name, event, data, expected) => {
    const read = readStreamEvent(event, data, ctx);
    expect(read === null ? null : read.record).toEqual(expected);
  });

  it("drops an agent update when there is no space at all", () => {
    expect(readStreamEvent("agent_update", { agent_id: "a" }, { space: null, now: 0 })).toBeNull();
  });
});

describe("line framing", () => {
  it.each<[string, string[], { event: string | null; data: string }[]]>([
    ["one event", ["event: entry\ndata: {}\n\n"], [{ event: "entry", data: "{}" }]],
    [
      "a data line split over chunks",
      ["event: entry\nda", 'ta: {"a"', ":1}\n"],
      [{ event: "entry", data: '{"a":1}' }],
    ],
    [
      "two data lines make two events",
      ["event: typing\ndata: 1\ndata: 2\n"],
      [
        { event: "typing", data: "1" },
        { event: "typing", data: "2" },
      ],
    ],
    [
      "an event line without the blank is not one",
      ["event: entry\ndata: 1\nevent:typing\ndata: 2\n"],
      [
        { event: "entry", data: "1" },
        { event: "entry", data: "2" },
      ],
    ],
    ["a blank line clears the name", ["event: entry\n\ndata: 1\n"], [{ event: null, data: "1" }]],
    [
      "comments are ignored",
      [": hi\nevent:  presence  \ndata: x\n"],
      [{ event: "presence", data: "x" }],
    ],
  ])("%s", (_name, chunks, expected) => {
    const reader = new StreamLineReader();
    expect(chunks.flatMap((chunk) => reader.push(chunk))).toEqual(expected);
  });
});
