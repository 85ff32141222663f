// Rules over what a message carries and what each row derives from its
// entry: embeds, Work summaries, notice kinds and trimming, the fold, the
// grouping of rows, freshness and read status. Pure rules.

import type { Entry } from "../core/entry";
import { isObject } from "../core/jsonValues";
import { isStepDone, stepLook, stepStatusLabel, stepTitle, type Step } from "../home/workRules";

export const FOLD_LINES = 14;
export const FOLD_CHARS = 1400;
export const FRESH_MS = 10000;
export const GROUP_MS = 5 * 60 * 1000;
export const PREVIEW_CHARS = 6000;

export type EmbedType = "steps" | "doc" | "thread";

export interface Embed {
  type: EmbedType;
  room_id: string;
}

const EMBED_TYPES: ReadonlySet<string> = new Set(["steps", "doc", "thread"]);

/** The embeds of a payload that this app draws; other types are ignored. */
export function readEmbeds(value: unknown): Embed[] {
  if (!Array.isArray(value)) return [];
  return value.flatMap((item) =>
    isObject(item) && EMBED_TYPES.has(item.type as string) && typeof item.room_id === "string"
      ? [{ type: item.type as EmbedType, room_id: item.room_id }]
      : [],
  );
}

export type SummaryTone = "pending" | "done" | "blocked" | "active";

/** The one-line summary of a Work's steps and its tone. */
export function workSummary(steps: readonly Step[]): { text: string; tone: SummaryTone } {
  if (steps.length === 0) return { text: "No steps", tone: "pending" };
  if (steps.every((s) => isStepDone(s.status))) return { text: "Done", tone: "done" };
  const plus = (matching: readonly Step[]) =>
    matching.length > 1 ? ` +${matching.length - 1}` : "";
  const blocked = steps.filter((s) => {
    const look = stepLook(s.status);
    return look === "revise" || look === "blocked";
  });
  if (blocked.length > 0) {
    const first = blocked[0]!;
    const text = `${stepStatusLabel(first.status)}: ${stepTitle(first.description)}${plus(blocked)}`;
    return { text, tone: "blocked" };
  }
  const review = steps.filter((s) => s.status === "awaiting_verification");
  if (review.length > 0) {
    const label = stepStatusLabel("awaiting_verification");
    return {
      text: `${label}: ${stepTitle(review[0]!.description)}${plus(review)}`,
      tone: "active",
    };
  }
  const running = steps.filter((s) => s.status === "in_progress");
  if (running.length > 0)
    return { text: `${stepTitle(running[0]!.description)}${plus(running)}`, tone: "active" };
  return { text: stepStatusLabel("pending"), tone: "pending" };
}

export type NoticeKind = "started" | "done" | "complete" | "workflow" | "info";

/** The kind of a notice from its message id ("steps:<work>:<verb>" for Work notices). */
export function noticeKind(messageId: string | undefined): NoticeKind {
  if (!messageId?.startsWith("steps:")) return "info";
  const verb = messageId.split(":")[2];
  if (verb === "start" || verb === "resume") return "started";
  if (verb === "next" || verb === "done" || verb === "partial") return "done";
  if (verb === "complete") return "complete";
  return "workflow";
}

const EVIDENCE_NOTE =
  /\s*Work and evidence stay in this room; attach your own messages when completing a step\.?\s*$/;

/** A Work notice without its closing note on evidence. */
export function trimWorkNotice(text: string): string {
  return text.replace(EVIDENCE_NOTE, "");
}

/** The collapsed form of a Work notice: cut after the sentence before "Now:", "Next:" and the like. */
export function collapseWorkNotice(text: string): string {
  const match = /\.(?=\s+(?:Now|Next|Up next|Waiting on):)/.exec(text);
  return match ? text.slice(0, match.index + 1) : text;
}

/** Lines and whether a text is long enough to fold. */
export function textLength(text: string): { lines: number; long: boolean } {
  const trimmed = text.trim();
  if (trimmed === "") return { lines: 0, long: false };
  const lines = trimmed.split("\n").length;
  return { lines, long: lines > FOLD_LINES || trimmed.length > FOLD_CHARS };
}

function localDay(ms: number): string {
  const d = new Date(ms);
  return `${d.getFullYear()}-${d.getMonth()}-${d.getDate()}`;
}

/** Whether a row continues the previous one: same sender, same local day, under 5 minutes apart. */
export function isGroupedWith(
  entry: Pick<Entry, "sender" | "timestamp_ms">,
  previous: Pick<Entry, "sender" | "timestamp_ms"> | null | undefined,
): boolean {
  if (!previous) return false;
  if (localDay(entry.timestamp_ms) !== localDay(previous.timestamp_ms)) return false;
  return (
    entry.sender === previous.sender &&
    Math.abs(entry.timestamp_ms - previous.timestamp_ms) < GROUP_MS
  );
}

/** The key a row is recognised by: the message id, else sender and time. */
export function rowKey(entry: Pick<Entry, "sender" | "timestamp_ms" | "payload">): string {
  return entry.payload?.message_id ?? `${entry.sender}:${entry.timestamp_ms}`;
}

/** Keys seen in the last 10 s; a row is fresh when it is young and its key was not seen. */
export class FreshnessTracker {
  private readonly seen = new Map<string, number>();

  isFresh(key: string, timestampMs: number, now: number): boolean {
    if (now - timestampMs >= FRESH_MS) return false;
    const at = this.seen.get(key);
    const fresh = at === undefined || now - at >= FRESH_MS;
    this.add(key, now);
    return fresh;
  }

  private add(key: string, now: number): void {
    this.seen.set(key, now);
    for (const [k, at] of this.seen) if (now - at >= FRESH_MS) this.seen.delete(k);
  }
}

export type ReadStatus = "sent" | "read";

/** Nothing for pending entries; "read" once read-through reaches the index; else "sent". */
export function readStatus(
  index: number,
  readThrough: number | null | undefined,
  pending: boolean,
): ReadStatus | null {
  if (pending) return null;
  return typeof readThrough === "number" && readThrough >= index ? "read" : "sent";
}

/** The highest read offset of members other than `me`; null when there is none. */
export function readThroughOf(
  offsets: ReadonlyMap<string, number>,
  me: string | null,
): number | null {
  let best: number | null = null;
  for (const [agent, index] of offsets) {
    if (agent !== me && (best === null || index > best)) best = index;
  }
  return best;
}

/** The offsets answer as agent → largest index, malformed items ignored. */
export function offsetsMap(list: unknown): Map<string, number> {
  const map = new Map<string, number>();
  if (!Array.isArray(list)) return map;
  for (const item of list) {
    if (!isObject(item) || typeof item.agent_id !== "string") continue;
    const index = item.index;
    if (typeof index !== "number" || !Number.isFinite(index)) continue;
    map.set(item.agent_id, Math.max(map.get(item.agent_id) ?? index, index));
  }
  return map;
}

/** The file kind label: the extension in capitals, else "PDF" for PDFs, else "TXT". */
export function fileKindLabel(name: string, mimeType: string): string {
  const dot = name.lastIndexOf(".");
  if (dot > 0 && dot < name.length - 1) return name.slice(dot + 1).toUpperCase();
  return mimeType === "application/pdf" ? "PDF" : "TXT";
}
