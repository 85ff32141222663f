// Rules over a Work's kind and its steps, shared by every screen that shows
// Works. Pure: they take the records as the engine sent them (or as the
// room list keeps them) and never throw on missing fields.

import type { Reviewer, Step } from "../core/stepRecords";

export type { EvidenceRef, Reviewer, Step, StepStatus, StepVerifier } from "../core/stepRecords";

export interface WorkKind {
  type: string;
  steps?: Step[];
  owner?: string;
  default_verifier?: Reviewer;
  is_template?: boolean;
  queued?: boolean;
  status?: string;
}

export interface WorkProgress {
  done: number;
  total: number;
  complete: boolean;
  needsReview: boolean;
}

export type StepLook = "pending" | "active" | "revise" | "done" | "skipped" | "blocked";

export const STEP_STATUS_LABELS: Readonly<Record<string, string>> = {
  pending: "Not started",
  in_progress: "In progress",
  awaiting_verification: "In review",
  needs_revision: "Needs changes",
  verified: "Done",
  skipped: "Skipped",
  timed_out: "Timed out",
};

const STEP_LOOKS: Readonly<Record<string, StepLook>> = {
  pending: "pending",
  in_progress: "active",
  awaiting_verification: "active",
  needs_revision: "revise",
  verified: "done",
  skipped: "skipped",
  timed_out: "blocked",
};

/** A string status as it stands; anything else (the object form, missing, null) needs changes. */
export function normalizeStepStatus(status: unknown): string {
  return typeof status === "string" ? status : "needs_revision";
}

export function stepStatusLabel(status: unknown): string {
  const s = normalizeStepStatus(status);
  return Object.hasOwn(STEP_STATUS_LABELS, s) ? STEP_STATUS_LABELS[s]! : s;
}

export function stepLook(status: unknown): StepLook {
  const s = normalizeStepStatus(status);
  return Object.hasOwn(STEP_LOOKS, s) ? STEP_LOOKS[s]! : "pending";
}

/** Verified or skipped; a timed-out step is not done. */
export function isStepDone(status: unknown): boolean {
  return status === "verified" || status === "skipped";
}

function stepsOf(steps: unknown): { status?: unknown }[] {
  return Array.isArray(steps)
    ? steps.filter((s): s is { status?: unknown } => typeof s === "object" && s !== null)
    : [];
}

export function workProgress(steps: unknown): { done: number; total: number } {
  const list = stepsOf(steps);
  return { done: list.filter((s) => isStepDone(s.status)).length, total: list.length };
}

type KindLike = Partial<WorkKind> | null | undefined;

export function isWorkComplete(kind: KindLike): boolean {
  if (!kind) return false;
  if (kind.status === "complete") return true;
  const { done, total } = workProgress(kind.steps);
  return total > 0 && done === total;
}

export function isWorkTemplate(kind: KindLike): boolean {
  return kind?.is_template === true;
}

export function isWorkQueued(kind: KindLike): boolean {
  return kind?.queued === true && !isWorkTemplate(kind) && kind.status !== "complete";
}

export function isWorkArchived(kind: KindLike): boolean {
  return kind?.status === "archived";
}

export function stepTitle(description: unknown): string {
  const text = typeof description === "string" ? description.trim() : "";
  const nl = text.search(/\r?\n/);
  return (nl < 0 ? text : text.slice(0, nl)).trim();
}

export function stepDetails(description: unknown): string {
  const text = typeof description === "string" ? description.trim() : "";
  const m = /\r?\n/.exec(text);
  return m ? text.slice(m.index + m[0].length).trim() : "";
}

interface RoomLike {
  is_member?: boolean;
  kind?: unknown;
}

function workKindOf(kind: unknown): WorkKind | undefined {
  if (typeof kind !== "object" || kind === null) return undefined;
  return (kind as { type?: unknown }).type === "steps" ? (kind as WorkKind) : undefined;
}

/** The Work rooms the sidebar lists: joined, not templates, not archived; order kept. */
export function visibleWorks<R extends RoomLike>(rooms: readonly R[]): R[] {
  return rooms.filter((room) => {
    const kind = workKindOf(room.kind);
    return (
      kind !== undefined &&
      room.is_member !== false &&
      !isWorkTemplate(kind) &&
      !isWorkArchived(kind)
    );
  });
}

export function workProgressOf(kind: unknown): WorkProgress | undefined {
  const work = workKindOf(kind);
  if (!work || isWorkTemplate(work)) return undefined;
  const steps = stepsOf(work.steps);
  if (steps.length === 0) return undefined;
  const { done, total } = workProgress(steps);
  return {
    done,
    total,
    complete: isWorkComplete(work),
    needsReview: steps.some((s) => s.status === "awaiting_verification"),
  };
}

export function workProgressLabel(progress: WorkProgress): string {
  const base = `Steps, ${progress.done} of ${progress.total} done`;
  if (progress.complete) return `${base}, complete`;
  if (progress.needsReview) return `${base}, a step needs review`;
  return base;
}

/** Dash length and offset of a progress arc of radius `r` that starts at twelve o'clock. */
export function progressArc(
  done: number,
  total: number,
  r: number,
): { length: number; offset: number } {
  const length = 2 * Math.PI * r;
  const share = total > 0 ? Math.min(Math.max(done / total, 0), 1) : 0;
  return { length, offset: length - share * length };
}

export type WorkStatusLook = "complete" | "active" | "pending";

/** Which glyph the compact status icon of Work lists draws. */
export function workStatusLook(status: unknown, done: number, total: number): WorkStatusLook {
  if (status === "complete" || (total > 0 && done === total)) return "complete";
  if (status === "active" || done > 0) return "active";
  return "pending";
}
