// The Works page's rules: sorting the space's Works into its tabs, the paging
// of a tab's rows, the phone status text, and the row equality that keeps
// unchanged rows from drawing again.

import type { Agent, RoomListEntry, Schedule } from "../core/dashboardRules";
import {
  isWorkArchived,
  isWorkComplete,
  isWorkQueued,
  isWorkTemplate,
  stepTitle,
  type WorkKind,
} from "./workRules";

export const WORKS_TABS = ["active", "queued", "done", "templates", "schedules"] as const;
export type WorksTab = (typeof WORKS_TABS)[number];
export const WORKS_PAGE = 50;

export interface WorksGroups {
  active: RoomListEntry[];
  queued: RoomListEntry[];
  done: RoomListEntry[];
  templates: RoomListEntry[];
}

export const workKindOf = (room: Pick<RoomListEntry, "kind">): Partial<WorkKind> =>
  (room.kind ?? {}) as Partial<WorkKind>;

/** The Works in their tabs; the list comes newest activity first and keeps that order. */
export function sortWorks(works: readonly RoomListEntry[]): WorksGroups {
  const groups: WorksGroups = { active: [], queued: [], done: [], templates: [] };
  for (const room of works) {
    const kind = workKindOf(room);
    if (isWorkArchived(kind)) continue;
    if (isWorkTemplate(kind)) groups.templates.push(room);
    else if (isWorkComplete(kind)) groups.done.push(room);
    else if (isWorkQueued(kind)) groups.queued.push(room);
    else groups.active.push(room);
  }
  groups.done.sort((a, b) => (b.last_activity_at ?? 0) - (a.last_activity_at ?? 0));
  return groups;
}

export interface WorksPaging {
  shown: number;
  /** The next "Show more" step (0 when nothing is hidden). */
  more: number;
  hidden: number;
}

export function worksPaging(total: number, limit: number): WorksPaging {
  const shown = Math.min(total, limit);
  const hidden = total - shown;
  return { shown, hidden, more: Math.min(hidden, WORKS_PAGE) };
}

export type WorkStatusText = { text: string; tone: "warning" | "plain" } | null;

/** The status on a phone row: queued, a step in review, or the step in progress. */
export function workStatusText(kind: Partial<WorkKind>): WorkStatusText {
  if (kind.queued === true) return { text: "Queued", tone: "plain" };
  const steps = Array.isArray(kind.steps) ? kind.steps : [];
  if (steps.some((s) => s?.status === "awaiting_verification")) {
    return { text: "needs review", tone: "warning" };
  }
  const running = steps.find((s) => s?.status === "in_progress");
  if (running) {
    const title = stepTitle(running.description);
    if (title) return { text: title, tone: "plain" };
  }
  return null;
}

/** The titles of a template's steps, empty ones left out, joined by arrows. */
export function templateStepLine(kind: Partial<WorkKind>): string {
  const steps = Array.isArray(kind.steps) ? kind.steps : [];
  return steps
    .map((s) => stepTitle(s?.description))
    .filter((t) => t !== "")
    .join(" → ");
}

export const stepCountLabel = (n: number): string =>
  n === 0 ? "No steps yet" : `${n} ${n === 1 ? "step" : "steps"}`;

function sameKinds(a: Partial<WorkKind>, b: Partial<WorkKind>): boolean {
  if (a === b) return true;
  if (
    a.status !== b.status ||
    a.owner !== b.owner ||
    a.is_template !== b.is_template ||
    a.queued !== b.queued
  ) {
    return false;
  }
  const sa = Array.isArray(a.steps) ? a.steps : [];
  const sb = Array.isArray(b.steps) ? b.steps : [];
  return (
    sa.length === sb.length &&
    sa.every(
      (s, i) =>
        s === sb[i] || (s?.status === sb[i]?.status && s?.description === sb[i]?.description),
    )
  );
}

type WorkRoom = Pick<RoomListEntry, "room_id" | "name" | "kind" | "last_activity_at">;

export function sameWork(a: WorkRoom, b: WorkRoom): boolean {
  return (
    a.room_id === b.room_id &&
    a.name === b.name &&
    a.last_activity_at === b.last_activity_at &&
    sameKinds(workKindOf(a), workKindOf(b))
  );
}

export function sameTemplate(a: WorkRoom, b: WorkRoom): boolean {
  return a.room_id === b.room_id && a.name === b.name && sameKinds(workKindOf(a), workKindOf(b));
}

export function sameSchedule(a: Schedule, b: Schedule): boolean {
  return (
    a.room_id === b.room_id &&
    a.name === b.name &&
    a.enabled === b.enabled &&
    a.schedule_type === b.schedule_type &&
    a.schedule_value === b.schedule_value &&
    a.next_run_ms === b.next_run_ms &&
    a.target_agent === b.target_agent
  );
}

type AgentLike = Pick<Agent, "agent_id" | "name" | "agent_type"> | null | undefined;

export function sameAgent(a: AgentLike, b: AgentLike): boolean {
  if (!a || !b) return !a && !b;
  return a.agent_id === b.agent_id && a.name === b.name && a.agent_type === b.agent_type;
}
