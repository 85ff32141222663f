// The hand-off state of a WhatsApp customer room as the app backend answers
// it, and the rules that read it: whether staff hold the conversation, who
// is replying, when it goes back to the AI, and how long to wait between
// checks once that time has come. Plain functions, no I/O.

import { isObject } from "../core/jsonValues";

export interface HandoffState {
  active: boolean;
  by: string | null;
  since: number | null;
  returns_at: number | null;
  opted_out?: boolean;
}

/** The longest wait a browser timer holds; longer ones fire at once. */
export const MAX_TIMER_MS = 2 ** 31 - 1;

/** The first re-check after the return time; it doubles up to the cap. */
export const FIRST_RECHECK_MS = 30_000;
export const MAX_RECHECK_MS = 300_000;

const timeOrNull = (value: unknown): number | null =>
  typeof value === "number" && Number.isFinite(value) ? value : null;

/** The state from an answer, or null when the answer is not one. */
export function readHandoffState(value: unknown): HandoffState | null {
  if (!isObject(value) || typeof value.active !== "boolean") return null;
  const by = typeof value.by === "string" && value.by !== "" ? value.by : null;
  const state: HandoffState = {
    active: value.active,
    by,
    since: timeOrNull(value.since),
    returns_at: timeOrNull(value.returns_at),
  };
  if (typeof value.opted_out === "boolean") state.opted_out = value.opted_out;
  return state;
}

/** Staff hold the conversation: active, with no return time or one still ahead. */
export function isTakenOver(state: HandoffState, now: number = Date.now()): boolean {
  return state.active && (state.returns_at === null || state.returns_at > now);
}

/** The wait before the re-check after the one that waited `previous` (0: the first). */
export function nextRecheckMs(previous: number): number {
  if (previous <= 0) return FIRST_RECHECK_MS;
  return Math.min(previous * 2, MAX_RECHECK_MS);
}

const sameLocalDay = (a: Date, b: Date): boolean =>
  a.getFullYear() === b.getFullYear() &&
  a.getMonth() === b.getMonth() &&
  a.getDate() === b.getDate();

/** "3:05 PM", or "Tue 3:05 PM" when the time falls on another local day than now. */
export function formatReturnTime(time: number, now: number = Date.now()): string {
  const date = new Date(time);
  // Some engines put a narrow no-break space before "PM".
  const clock = date
    .toLocaleTimeString("en-US", { hour: "numeric", minute: "2-digit" })
    .replace(/[\u202f\u00a0]/g, " ");
  if (sameLocalDay(date, new Date(now))) return clock;
  const weekday = date.toLocaleDateString("en-US", { weekday: "short" });
  return `${weekday} ${clock}`;
}

/** Who replies while staff hold the conversation, or null for no label. */
export function handoffWhoLabel(
  by: string | null,
  viewer: string | null,
  kindOf: (member: string) => string | undefined,
  nameOf: (member: string) => string,
): string | null {
  if (by === null) return "waiting for staff";
  if (viewer !== null && by === viewer) return "you";
  const kind = kindOf(by);
  if (kind === "user") return nameOf(by);
  if (kind === "bot") return "waiting for staff";
  return null;
}

/** What the room screen knows of an entry to find the hand-off signal. */
export interface SignalEntry {
  global_index: number;
  sender: string;
  sender_kind?: string;
}

/**
 * The highest index among entries sent by "system" or by a person: the
 * hand-off state is read again whenever staff write or a system entry lands.
 */
export function handoffSignal(
  entries: readonly SignalEntry[],
  kindOf: (member: string) => string | undefined,
): number | null {
  let highest: number | null = null;
  for (const entry of entries) {
    const person =
      entry.sender === "system" || (entry.sender_kind ?? kindOf(entry.sender)) === "user";
    if (person && (highest === null || entry.global_index > highest)) highest = entry.global_index;
  }
  return highest;
}

/** The control shows in WhatsApp customer rooms, to members who are not agents. */
export function showsHandoffControl(
  whatsApp: boolean,
  member: boolean,
  viewerKind: string | undefined,
): boolean {
  return whatsApp && member && viewerKind !== undefined && viewerKind !== "bot";
}
