// One agent as the agent list and the details panel see it: its member
// record, whether it is online, its managed record and runs, and the state
// and text its status line shows. Plain functions over plain values.

import type { AgentStatusLine } from "../core/agentStatus";
import type { Agent } from "../core/dashboardRules";
import { formatAgo } from "../ui/time";
import type { ManagedAgent, ManagedOverview, ManagedRun } from "./managedRecords";
import { isLiveRunState, modelDisplayName, runCostUsd } from "./managedRules";

export interface AgentEntry {
  agent: Agent;
  online: boolean;
  managed?: ManagedAgent;
  /** Newest first by start. */
  runs: ManagedRun[];
  liveRun?: ManagedRun;
  /** Managed agents: the cost of its runs of this month, US dollars. */
  monthUsd?: number;
  /** Managed agents: the run list may miss older runs of this month. */
  monthPartial?: boolean;
}

export type EntryState = "work" | "on" | "idle" | "off";

/** A run list this long that lies wholly in this month may have lost older runs of it. */
export const RUN_LIST_WINDOW = 50;

export function buildAgentEntries(
  agents: readonly Agent[],
  overview: ManagedOverview | null,
  online: ReadonlySet<string>,
): AgentEntry[] {
  const monthStart = overview?.spend.month_start_ms ?? 0;
  const allRuns = overview?.runs ?? [];
  const partial =
    allRuns.length >= RUN_LIST_WINDOW && allRuns.every((run) => run.started_ms >= monthStart);
  return agents.map((agent) => {
    const entry: AgentEntry = {
      agent,
      online: online.has(agent.agent_id),
      runs: [],
    };
    const managed = overview?.agents.find((m) => m.agent_id === agent.agent_id);
    if (!managed) return entry;
    const runs = allRuns
      .filter((run) => run.agent_id === agent.agent_id)
      .sort((a, b) => b.started_ms - a.started_ms);
    entry.managed = managed;
    entry.runs = runs;
    const live = runs.find((run) => isLiveRunState(run.state));
    if (live) entry.liveRun = live;
    entry.monthUsd = runs
      .filter((run) => run.started_ms >= monthStart)
      .reduce((sum, run) => sum + runCostUsd(run), 0);
    entry.monthPartial = partial;
    return entry;
  });
}

export function entryState(entry: AgentEntry): EntryState {
  if (entry.agent.revoked_at) return "off";
  if (entry.liveRun) return "work";
  if (entry.managed) return "idle";
  return entry.online ? "on" : "off";
}

/** Rooms as the list and the details name them: "#<name>" when the room list names it, else "a channel". */
export function channelRoomNamer(
  nameOf: (roomId: string) => string | null | undefined,
): (roomId: string) => string {
  return (roomId) => {
    const name = nameOf(roomId);
    return name ? `#${name}` : "a channel";
  };
}

export function entryText(
  entry: AgentEntry,
  roomName: (roomId: string) => string,
  now: number = Date.now(),
): string {
  if (entry.agent.revoked_at) return "Revoked";
  if (entry.liveRun) return `Working in ${roomName(entry.liveRun.room_id)}`;
  if (entry.managed) {
    const newest = entry.runs[0];
    if (!newest) return "Idle";
    return `Idle, last ran ${formatAgo(newest.ended_ms ?? newest.started_ms, now)}`;
  }
  return entry.online ? "Online" : "Offline";
}

export interface ShownStatus {
  state: EntryState;
  text: string;
  /** The text is the agent's own report (its status line). */
  own: boolean;
}

const capitalized = (text: string) => text.charAt(0).toUpperCase() + text.slice(1);

/**
 * The status a row or header shows: the agent's own line while it is not
 * revoked and the line says working or no run is live; else the entry's.
 * `formatLine` is the line's text (formatAgentStatus with the room label).
 */
export function shownStatus(
  entry: AgentEntry,
  line: AgentStatusLine | null,
  formatLine: (line: AgentStatusLine) => string,
  entryTextOf: (entry: AgentEntry) => string,
): ShownStatus {
  if (line && !entry.agent.revoked_at && (line.state === "working" || !entry.liveRun)) {
    return {
      state: line.state === "working" ? "work" : entryState(entry),
      text: capitalized(formatLine(line)),
      own: true,
    };
  }
  return { state: entryState(entry), text: entryTextOf(entry), own: false };
}

/** The model label of a managed agent: "Auto" for "auto", else the model's display name. */
export function agentModelLabel(managed: ManagedAgent | undefined): string | null {
  if (!managed?.model) return null;
  return managed.model === "auto" ? "Auto" : modelDisplayName(managed.model);
}

/** Whether the list row leaves the " · " after the status out. */
export function listStatusStandsAlone(entry: AgentEntry, state: EntryState): boolean {
  if (entry.agent.revoked_at) return true;
  return !entry.managed && (state === "on" || state === "off");
}

export const RECENT_RUNS_SHOWN = 3;
export const RECENT_RUNS_EXPANDED = 8;

/** How many finished runs show, and the text of the button that shows more (null: no button). */
export function recentRunsView(
  finished: number,
  expanded: boolean,
): { shown: number; button: string | null } {
  const most = Math.min(finished, RECENT_RUNS_EXPANDED);
  if (finished <= RECENT_RUNS_SHOWN) return { shown: finished, button: null };
  if (expanded) return { shown: most, button: "Show fewer" };
  return { shown: RECENT_RUNS_SHOWN, button: `Show ${most - RECENT_RUNS_SHOWN} more` };
}
