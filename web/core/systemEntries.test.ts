import { describe, expect, it } from "vitest";
import { formatAgentStatus, type AgentStatusLine } from "./agentStatus";
import type { EntryPayload } from "./entry";
import { isSystemEntry, systemEntryText } from "./systemEntries";

const names: Record<string, string> = { "nw-atlas": "Atlas" };
const nameOf = (id: string) => names[id] ?? id;
const system = (payload: Partial<EntryPayload>) => ({ payload: { type: "system", ...payload } });

describe("system entry texts", () => {
  it.each<[Partial<EntryPayload>, string | undefined, string | null]>([
    [{ kind: "member_joined", agent_id: "nw-atlas" }, undefined, "Atlas joined"],
    [{ kind: "member_left" }, undefined, "Someone left"],
    [
      { kind: "member_excluded", agent_id: "nw-atlas", reason: "spam" },
      undefined,
      "Atlas was removed · spam",
    ],
    [{ kind: "member_excluded", agent_id: "nw-atlas" }, undefined, "Atlas was removed"],
    [{ kind: "member_restored", agent_id: "nw-atlas" }, undefined, "Atlas is back"],
    [{ kind: "room_closed" }, undefined, "Channel closed"],
    [{ kind: "room_closed" }, "task", "Task closed"],
    [{ kind: "renamed" }, undefined, null],
  ])("%j (%s)", (payload, noun, expected) => {
    expect(systemEntryText(system(payload), nameOf, noun)).toBe(expected);
  });

  it("tells system entries by their payload type", () => {
    expect(isSystemEntry(system({}))).toBe(true);
    expect(isSystemEntry({ payload: { type: "message" } })).toBe(false);
  });
});

describe("formatAgentStatus", () => {
  const rooms: Record<string, string> = { r1: "ops" };
  const roomName = (id: string) => rooms[id];
  const line = (
    state: "working" | "idle",
    text: string,
    room_id: string | null = null,
  ): AgentStatusLine => ({
    state,
    text,
    room_id,
    at_ms: 0,
  });

  it.each<[AgentStatusLine, string]>([
    [line("working", "deploying", "r1"), "working in ops · deploying"],
    [line("working", "  ", "r1"), "working in ops"],
    [line("working", "working", "r1"), "working in ops"],
    [line("idle", "idle"), "idle"],
    [line("idle", ""), "idle"],
    [line("working", "working on tests"), "working on tests"],
    [line("working", "tests"), "working · tests"],
    [line("idle", "waiting", "r1"), "idle · waiting"],
    [line("working", "tests", "unknown-room"), "working · tests"],
  ])("%j", (status, expected) => {
    expect(formatAgentStatus(status, roomName)).toBe(expected);
  });
});
