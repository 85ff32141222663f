// The rules of a room's thread map: a live thread update applied to it, the
// next page of a thread-list fetch, and a thread's loaded anchor.

import type { Entry } from "../core/entry";
import { isNumber, isText } from "../core/jsonValues";
import type { ThreadAnchor, ThreadSummary } from "../core/threadRecords";
import { parseTime } from "../core/timeFields";

export type ThreadsMap = ReadonlyMap<number, ThreadAnchor>;

/** A thread update as the stream delivers it; every field may be missing. */
export interface ThreadUpdateFields {
  anchor_index?: unknown;
  thread_room_id?: unknown;
  message_count?: unknown;
  last_activity_at?: unknown;
}

/**
 * The map after one live update: an unknown anchor is added only with a
 * thread id (one reply unless counted); a known one takes the new count
 * (when given) and time. The same map comes back when nothing changed.
 */
export function applyThreadUpdate(
  map: ThreadsMap,
  event: ThreadUpdateFields,
  now: number,
): ThreadsMap {
  const anchor = event.anchor_index;
  if (!isNumber(anchor)) return map;
  const at = parseTime(event.last_activity_at) ?? now;
  const count = isNumber(event.message_count) ? event.message_count : undefined;
  const slot = map.get(anchor);
  let next: ThreadAnchor;
  if (!slot) {
    if (!isText(event.thread_room_id)) return map;
    next = { threadRoomId: event.thread_room_id, messageCount: count ?? 1, lastActivityAt: at };
  } else {
    const messageCount = count ?? slot.messageCount;
    if (messageCount === slot.messageCount && at === slot.lastActivityAt) return map;
    next = { ...slot, messageCount, lastActivityAt: at };
  }
  const out = new Map(map);
  out.set(anchor, next);
  return out;
}

/**
 * The upper end of the next thread-list page, or null to stop: only when the
 * answer has more, the page had threads and the lower end is known, and the
 * page's lowest anchor is still above it.
 */
export function nextThreadPageTo(
  page: readonly ThreadSummary[],
  hasMore: boolean,
  from: number | undefined,
): number | null {
  if (!hasMore || page.length === 0 || from === undefined) return null;
  const lowest = Math.min(...page.map((t) => t.anchorIndex));
  return lowest > from ? lowest - 1 : null;
}

/** The anchor entry of a thread when it is among the loaded entries. */
export function loadedAnchor(
  map: ThreadsMap,
  threadRoomId: string,
  entries: readonly Entry[],
): { index: number; entry: Entry } | null {
  for (const [index, anchor] of map) {
    if (anchor.threadRoomId !== threadRoomId) continue;
    const entry = entries.find((e) => e.global_index === index);
    return entry ? { index, entry } : null;
  }
  return null;
}
