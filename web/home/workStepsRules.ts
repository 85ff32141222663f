// Rules of the Work steps panel: who reviews a step, who may act on it, what
// it waits for, which steps run side by side, where its evidence lives, and
// how the panel reads the Work room and its live updates. Pure.

import { threadAnchorIndex, threadParentRoom } from "../core/deepLinks";
import { isObject } from "../core/jsonValues";
import type { EvidenceRef, Reviewer, Step } from "../core/stepRecords";
import { isStepDone, type WorkKind } from "./workRules";

/** Who reviews a step: a person or agent by id, or an automated check. */
export type StepReviewer = { agentId: string } | "automated";

/** The reviewer a step's `verifier` names before it is resolved. */
function reviewerSpec(step: Step, defaultVerifier: Reviewer | null | undefined): unknown {
  const verifier: unknown = step.verifier ?? "none";
  if (verifier === "default") return defaultVerifier ?? "owner";
  if (isObject(verifier) && "custom" in verifier) return verifier.custom;
  return null;
}

export function stepReviewer(
  step: Step,
  owner: string | null | undefined,
  defaultVerifier: Reviewer | null | undefined,
): StepReviewer | null {
  const reviewer = reviewerSpec(step, defaultVerifier);
  if (reviewer === "owner") return owner ? { agentId: owner } : null;
  if (isObject(reviewer) && "agent" in reviewer) {
    const id = isObject(reviewer.agent) ? reviewer.agent.reviewer : undefined;
    return typeof id === "string" && id !== "" ? { agentId: id } : null;
  }
  if (isObject(reviewer) && "automated" in reviewer) return "automated";
  return null;
}

/** Whether the reader may approve or send back this step. */
export function isStepVerifier(
  step: Step,
  owner: string | null | undefined,
  defaultVerifier: Reviewer | null | undefined,
  reader: string | null | undefined,
): boolean {
  if (!reader) return false;
  const reviewer = stepReviewer(step, owner, defaultVerifier);
  return reviewer !== null && reviewer !== "automated" && reviewer.agentId === reader;
}

const NOT_SKIPPABLE = new Set(["verified", "skipped", "awaiting_verification", "timed_out"]);

export interface StepActions {
  review: boolean;
  skip: boolean;
}

/** The actions the panel offers on a step; the engine still judges each request. */
export function stepActions(
  step: Step,
  work: { owner?: string | null; defaultVerifier?: Reviewer | null },
  reader: string | null | undefined,
): StepActions {
  const review =
    step.status === "awaiting_verification" &&
    isStepVerifier(step, work.owner, work.defaultVerifier, reader);
  const isOwner = !!reader && work.owner === reader;
  const skip =
    !review && isOwner && typeof step.status === "string" && !NOT_SKIPPABLE.has(step.status);
  return { review, skip };
}

function dependsOn(step: Step): string[] {
  return Array.isArray(step.depends_on)
    ? step.depends_on.filter((id): id is string => typeof id === "string")
    : [];
}

export interface StepWait {
  blocked: boolean;
  /** The positions (1-based, ascending) worth naming; empty when nothing is shown. */
  numbers: number[];
  /** "After step 2", "After steps 1 and 3"; null when nothing is worth saying. */
  text: string | null;
}

function joinNumbers(numbers: number[]): string {
  if (numbers.length === 1) return String(numbers[0]);
  return `${numbers.slice(0, -1).join(", ")} and ${numbers.at(-1)}`;
}

/** Whether a step waits for open dependencies, and the step numbers worth naming. */
export function stepWaitsAfter(
  step: Step,
  steps: readonly Step[],
  doneIds: ReadonlySet<string>,
): StepWait {
  const open = dependsOn(step).filter((id) => !doneIds.has(id));
  if (open.length === 0) return { blocked: false, numbers: [], text: null };
  const numbers = [
    ...new Set(open.map((id) => steps.findIndex((s) => s.id === id) + 1).filter((n) => n > 0)),
  ].sort((a, b) => a - b);
  const position = steps.indexOf(step) + 1;
  const justBefore = numbers.length === 1 && position > 0 && numbers[0] === position - 1;
  if (numbers.length === 0 || justBefore) return { blocked: true, numbers: [], text: null };
  return {
    blocked: true,
    numbers,
    text: `After ${numbers.length === 1 ? "step" : "steps"} ${joinNumbers(numbers)}`,
  };
}

function depKey(step: Step): string {
  return JSON.stringify([...new Set(dependsOn(step))].sort());
}

/** Runs of steps that share one dependency set and do not depend on each other. */
export function groupParallelSteps(steps: readonly Step[]): Step[][] {
  const groups: Step[][] = [];
  for (const step of steps) {
    const group = groups.at(-1);
    const deps = dependsOn(step);
    const joins =
      group !== undefined &&
      deps.length > 0 &&
      depKey(step) === depKey(group[0]!) &&
      !deps.some((id) => group.some((member) => member.id === id)) &&
      !group.some((member) => dependsOn(member).includes(step.id));
    if (joins) group.push(step);
    else groups.push([step]);
  }
  return groups;
}

export interface EvidenceLink {
  /** The room to open and the message to land on. */
  room: string;
  index: number;
  by: string;
  thread: boolean;
}

/** A thread reply opens its parent room at the thread's anchor; a message its own room. */
export function evidenceLink(ref: EvidenceRef): EvidenceLink {
  const parent = threadParentRoom(ref.room_id);
  const anchor = threadAnchorIndex(ref.room_id);
  if (parent !== null && anchor !== null) {
    return { room: parent, index: anchor, by: ref.by, thread: true };
  }
  return { room: ref.room_id, index: ref.index, by: ref.by, thread: false };
}

/** A step's evidence, malformed items dropped (older Works sent a single object). */
export function stepEvidence(step: Step): EvidenceRef[] {
  const raw: unknown = step.evidence;
  const list = Array.isArray(raw) ? raw : isObject(raw) ? [raw] : [];
  return list
    .filter(
      (e): e is EvidenceRef =>
        isObject(e) &&
        typeof e.room_id === "string" &&
        e.room_id !== "" &&
        typeof e.index === "number" &&
        Number.isFinite(e.index),
    )
    .map((e) => ({ room_id: e.room_id, index: e.index, by: typeof e.by === "string" ? e.by : "" }));
}

export function doneStepIds(steps: readonly Step[]): Set<string> {
  return new Set(steps.filter((s) => isStepDone(s.status)).map((s) => s.id));
}

export interface ParallelSummary {
  running: number;
  done: number;
  /** The branch mark's tone: all done, some moving, or nothing yet. */
  tone: "good" | "accent" | "tertiary";
}

export function parallelSummary(group: readonly Step[]): ParallelSummary {
  const running = group.filter((s) => s.status === "in_progress").length;
  const done = group.filter((s) => isStepDone(s.status)).length;
  const tone = done === group.length ? "good" : running > 0 || done > 0 ? "accent" : "tertiary";
  return { running, done, tone };
}

/** The Work room as the panel holds it. */
export interface WorkRoom {
  name: string;
  kind: WorkKind;
  /** The room's own status ("active", "closed", ...), when given. */
  status?: string;
}

function readSteps(value: unknown): Step[] {
  return Array.isArray(value)
    ? value.filter((s): s is Step => isObject(s) && typeof s.id === "string")
    : [];
}

function readKind(value: unknown): WorkKind {
  const kind = isObject(value) ? value : {};
  return {
    ...(kind as Partial<WorkKind>),
    type: typeof kind.type === "string" ? kind.type : "steps",
    steps: readSteps(kind.steps),
    ...(typeof kind.owner === "string" ? { owner: kind.owner } : { owner: undefined }),
  };
}

/**
 * The room record of a room read: the answer with its `meta` unwrapped over
 * it, so that fields the engine sends in either place are found.
 */
export function roomRecordOf(answer: unknown): Record<string, unknown> {
  if (!isObject(answer)) return {};
  return isObject(answer.meta) ? { ...answer, ...answer.meta } : answer;
}

/** The Work of a room record. */
export function readWorkRoom(record: unknown): WorkRoom {
  const room = isObject(record) ? record : {};
  return {
    name: typeof room.name === "string" ? room.name : "",
    kind: readKind(room.kind),
    ...(typeof room.status === "string" ? { status: room.status } : {}),
  };
}

/** The held room after a "steps_update": the step with that id replaced. */
export function withStepUpdate(room: WorkRoom, stepId: string, step: Step): WorkRoom {
  const steps = room.kind.steps ?? [];
  if (steps.length === 0 || !steps.some((s) => s.id === stepId)) return room;
  return {
    ...room,
    kind: { ...room.kind, steps: steps.map((s) => (s.id === stepId ? step : s)) },
  };
}

/** The held room after an active "work_update": its kind whole and its name when given. */
export function withWorkUpdate(
  room: WorkRoom,
  update: { name?: string; kind: Record<string, unknown> | null },
): WorkRoom {
  if (!update.kind) return room;
  return { ...room, name: update.name ?? room.name, kind: readKind(update.kind) };
}
