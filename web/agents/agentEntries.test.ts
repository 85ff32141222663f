import { describe, expect, it } from "vitest";
import type { AgentStatusLine } from "../core/agentStatus";
import {
  buildAgentEntries,
  channelRoomNamer,
  entryState,
  entryText,
  recentRunsView,
  shownStatus,
  type AgentEntry,
} from "./agentEntries";
import type { ManagedRun } from "./managedRecords";
import {
  managedAgentRecord,
  memberRecord,
  overviewRecord,
  runRecord,
} from "./testing/agentRecords";

const NOW = Date.UTC(2026, 11, 20, 12);
const MONTH_START = Date.UTC(2026, 11, 1);

const member = memberRecord;
const managedAgent = (id: string) => managedAgentRecord(id);
const run = (id: string, extra: Partial<ManagedRun> = {}) =>
  runRecord(id, { started_ms: NOW - 3_600_000, ended_ms: NOW - 3_000_000, ...extra });
const overview = (runs: ManagedRun[], agents = [managedAgent("scout")]) =>
  overviewRecord({
    agents,
    runs,
    spend: { month_start_ms: MONTH_START, spent_usd: 0, budget_usd: null },
  });

const names = channelRoomNamer((id) => (id === "eng" ? "engineering" : null));

describe("the entry state and text", () => {
  const live = run("live", { state: "running", ended_ms: null, room_id: "eng" });
  it.each<[string, AgentEntry, string, string]>([
    [
      "revoked, even with a live run",
      {
        agent: member("a", { revoked_at: "2026-01-01" }),
        online: true,
        runs: [live],
        liveRun: live,
      },
      "off",
      "Revoked",
    ],
    [
      "a live run in a known room",
      {
        agent: member("a"),
        online: false,
        runs: [live],
        liveRun: live,
        managed: managedAgent("a"),
      },
      "work",
      "Working in #engineering",
    ],
    [
      "a live run in a room the list does not know",
      {
        agent: member("a"),
        online: false,
        runs: [live],
        liveRun: { ...live, room_id: "elsewhere" },
        managed: managedAgent("a"),
      },
      "work",
      "Working in a channel",
    ],
    [
      "managed, idle with a finished run",
      { agent: member("a"), online: true, runs: [run("r")], managed: managedAgent("a") },
      "idle",
      "Idle, last ran 50m ago",
    ],
    [
      "managed, idle with a run that has no end",
      {
        agent: member("a"),
        online: true,
        runs: [run("r", { ended_ms: null, state: "failed" })],
        managed: managedAgent("a"),
      },
      "idle",
      "Idle, last ran 1h ago",
    ],
    [
      "managed without runs",
      { agent: member("a"), online: false, runs: [], managed: managedAgent("a") },
      "idle",
      "Idle",
    ],
    ["self-hosted and online", { agent: member("a"), online: true, runs: [] }, "on", "Online"],
    ["self-hosted and offline", { agent: member("a"), online: false, runs: [] }, "off", "Offline"],
  ])("%s", (_name, entry, state, text) => {
    expect(entryState(entry)).toBe(state);
    expect(entryText(entry, names, NOW)).toBe(text);
  });
});

describe("the status shown for an entry", () => {
  const live = run("live", { state: "running", ended_ms: null });
  const working: AgentStatusLine = {
    state: "working",
    room_id: "eng",
    text: "deploying",
    at_ms: 0,
  };
  const idle: AgentStatusLine = { state: "idle", room_id: null, text: "idle", at_ms: 0 };
  const managedIdle: AgentEntry = {
    agent: member("a"),
    online: true,
    runs: [run("r")],
    managed: managedAgent("a"),
  };
  const managedLive: AgentEntry = { ...managedIdle, runs: [live], liveRun: live };
  const revoked: AgentEntry = { agent: member("a", { revoked_at: "x" }), online: true, runs: [] };
  const format = (line: AgentStatusLine) =>
    line.state === "working" ? "working in #engineering · deploying" : line.text;
  const text = (entry: AgentEntry) => entryText(entry, names, NOW);

  it.each<[string, AgentEntry, AgentStatusLine | null, string, string, boolean]>([
    [
      "an idle line with a live run gives way to the run",
      managedLive,
      idle,
      "work",
      "Working in #engineering",
      false,
    ],
    [
      "a working line wins over an idle managed entry",
      managedIdle,
      working,
      "work",
      "Working in #engineering · deploying",
      true,
    ],
    [
      "an idle line without a live run is the agent's own, capitalised",
      managedIdle,
      idle,
      "idle",
      "Idle",
      true,
    ],
    [
      "an idle line of an online self-hosted agent keeps its state",
      { agent: member("a"), online: true, runs: [] },
      idle,
      "on",
      "Idle",
      true,
    ],
    ["a revoked agent always reads Revoked", revoked, working, "off", "Revoked", false],
    ["without a line the entry speaks", managedIdle, null, "idle", "Idle, last ran 50m ago", false],
  ])("%s", (_name, entry, line, state, shown, own) => {
    expect(shownStatus(entry, line, format, text)).toEqual({ state, text: shown, own });
  });
});

describe("building entries", () => {
  const sixty = Array.from({ length: 60 }, (_, i) =>
    run(`r${i}`, {
      started_ms: MONTH_START + (i + 1) * 60_000,
      ended_ms: MONTH_START + (i + 2) * 60_000,
    }),
  );

  it.each<[string, ManagedRun[], number, boolean]>([
    ["sixty runs all this month may miss older ones", sixty, 60, true],
    [
      "one run before the month start shows the list is complete",
      [...sixty.slice(1), run("old", { started_ms: MONTH_START - 1, cost_micros: 9_000_000 })],
      59,
      false,
    ],
    ["a short list is complete", sixty.slice(0, 49), 49, false],
  ])("%s", (_name, runs, usd, partial) => {
    const [entry] = buildAgentEntries([member("scout")], overview(runs), new Set());
    expect(entry!.monthUsd).toBeCloseTo(usd);
    expect(entry!.monthPartial).toBe(partial);
  });

  it("orders runs newest first, finds the live one and keeps the agents' order", () => {
    const runs = [
      run("old", { started_ms: NOW - 9_000_000 }),
      run("live", { state: "starting", ended_ms: null, started_ms: NOW - 60_000 }),
      run("other", { agent_id: "quill" }),
    ];
    const entries = buildAgentEntries(
      [member("self"), member("scout")],
      overview(runs),
      new Set(["self"]),
    );
    expect(entries.map((e) => e.agent.agent_id)).toEqual(["self", "scout"]);
    expect(entries[0]).toEqual({ agent: member("self"), online: true, runs: [] });
    expect(entries[1]!.runs.map((r) => r.run_id)).toEqual(["live", "old"]);
    expect(entries[1]!.liveRun?.run_id).toBe("live");
  });

  it("without an overview every agent is self-hosted", () => {
    const [entry] = buildAgentEntries([member("scout")], null, new Set());
    expect(entry!.managed).toBeUndefined();
    expect(entry!.monthUsd).toBeUndefined();
  });
});

describe("the recent runs shown", () => {
  it.each([
    [2, false, 2, null],
    [3, false, 3, null],
    [5, false, 3, "Show 2 more"],
    [5, true, 5, "Show fewer"],
    [12, false, 3, "Show 5 more"],
    [12, true, 8, "Show fewer"],
  ])("%i finished runs, expanded %s: %i rows, button %s", (finished, expanded, shown, button) => {
    expect(recentRunsView(finished, expanded)).toEqual({ shown, button });
  });
});
