// The engine's thread records, read once at the edge: one room's thread list
// and the space-wide pages become `ThreadSummary`s, and summaries merge into
// the per-anchor map the timeline draws reply counts from.

import { isNumber, isObject, isText } from "./jsonValues";
import { parseTime } from "./timeFields";

export interface ThreadSummary {
  threadRoomId: string;
  parentRoomId: string;
  anchorIndex: number;
  replyCount: number;
  /** Milliseconds. */
  lastActivityAt?: number;
  participating?: boolean;
  unreadCount: number;
}

/** One page of a thread list; `nextCursor` is set only when `hasMore`. */
export interface ThreadPage {
  threads: ThreadSummary[];
  nextCursor: string | null;
  hasMore: boolean;
}

/** What the timeline keeps per anchor index. */
export interface ThreadAnchor {
  threadRoomId: string;
  messageCount: number;
  lastActivityAt?: number;
}

/** The anchor index of an engine thread record (its meta first), or null. */
export function threadAnchorOf(record: unknown): number | null {
  if (!isObject(record)) return null;
  const meta = isObject(record.meta) ? record.meta : {};
  const anchor = isNumber(meta.anchor_index) ? meta.anchor_index : record.anchor_index;
  return isNumber(anchor) ? anchor : null;
}

/** One engine thread record of `parentRoomId`, or null without an anchor or an id. */
function readThread(parentRoomId: string, record: unknown): ThreadSummary | null {
  if (!isObject(record)) return null;
  const meta = isObject(record.meta) ? record.meta : {};
  const anchor = threadAnchorOf(record);
  const id = isText(meta.id) ? meta.id : record.id;
  if (anchor === null || !isText(id)) return null;
  const summary: ThreadSummary = {
    threadRoomId: id,
    parentRoomId,
    anchorIndex: anchor,
    replyCount: isNumber(record.message_count) ? record.message_count : 0,
    unreadCount: isNumber(record.unread_count) ? record.unread_count : 0,
  };
  const at = parseTime(record.last_activity_at);
  if (at !== undefined) summary.lastActivityAt = at;
  if (typeof record.participating === "boolean") summary.participating = record.participating;
  return summary;
}

/** The summaries of one room's thread list; records that fail are dropped. */
export function toThreadSummaries(parentRoomId: string, threads: unknown): ThreadSummary[] {
  if (!Array.isArray(threads)) return [];
  const out: ThreadSummary[] = [];
  for (const record of threads) {
    const summary = readThread(parentRoomId, record);
    if (summary) out.push(summary);
  }
  return out;
}

/** A page of the space-wide list: each thread read for its own `parent_room_id`. */
export function readSpaceThreadPage(answer: unknown): ThreadPage {
  const body = isObject(answer) ? answer : {};
  const threads: ThreadSummary[] = [];
  for (const record of Array.isArray(body.threads) ? body.threads : []) {
    if (!isObject(record) || !isText(record.parent_room_id)) continue;
    const summary = readThread(record.parent_room_id, record);
    if (summary) threads.push(summary);
  }
  const more = body.has_more === true && isText(body.next_cursor);
  return { threads, hasMore: more, nextCursor: more ? (body.next_cursor as string) : null };
}

const later = (a: number | undefined, b: number | undefined): number | undefined =>
  a === undefined ? b : b === undefined ? a : Math.max(a, b);

/**
 * Merges summaries into the anchor map. The same thread at an anchor keeps
 * the larger count and the later activity; another thread (or none) is
 * replaced. The map is copied on the first change; without one the same map
 * comes back.
 */
export function mergeThreadAnchors(
  map: ReadonlyMap<number, ThreadAnchor>,
  summaries: readonly ThreadSummary[],
): ReadonlyMap<number, ThreadAnchor> {
  let out: Map<number, ThreadAnchor> | null = null;
  for (const summary of summaries) {
    const slot = (out ?? map).get(summary.anchorIndex);
    let next: ThreadAnchor;
    if (slot && slot.threadRoomId === summary.threadRoomId) {
      const messageCount = Math.max(slot.messageCount, summary.replyCount);
      const lastActivityAt = later(slot.lastActivityAt, summary.lastActivityAt);
      if (messageCount === slot.messageCount && lastActivityAt === slot.lastActivityAt) continue;
      next = { threadRoomId: slot.threadRoomId, messageCount, lastActivityAt };
    } else {
      next = {
        threadRoomId: summary.threadRoomId,
        messageCount: summary.replyCount,
        lastActivityAt: summary.lastActivityAt,
      };
    }
    out ??= new Map(map);
    out.set(summary.anchorIndex, next);
  }
  return out ?? map;
}
