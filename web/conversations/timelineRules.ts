// The timeline's rules over the loaded list: what is shown, where unread
// messages begin and which row the "New messages" divider sits on.

import { hasContent } from "../core/attachmentRules";
import type { Entry } from "../core/entry";
import { isPendingIndex } from "../core/roomSync";

export const isSystemEntry = (entry: Pick<Entry, "payload">): boolean =>
  entry.payload?.type === "system";

/** Entries with a file or non-blank text, and system entries. */
export function visibleEntries(list: readonly Entry[]): Entry[] {
  return list.filter((entry) => isSystemEntry(entry) || hasContent(entry));
}

/**
 * The index the unread part starts at. Counts back `count` confirmed
 * messages of other members in the loaded list, since system entries and
 * entries not shown take indexes too; when fewer are loaded the start lies
 * before the list, and the newest index minus the count (plus one) stands.
 */
export function firstUnreadOf(
  list: readonly Entry[],
  count: number,
  me: string | null | undefined,
  aroundTarget: boolean,
): number | null {
  if (aroundTarget || count <= 0) return null;
  let newest: number | null = null;
  let seen = 0;
  for (let i = list.length - 1; i >= 0; i--) {
    const entry = list[i]!;
    if (isPendingIndex(entry.global_index)) continue;
    if (newest === null) newest = entry.global_index;
    if (entry.payload?.type !== "message" || entry.sender === me) continue;
    seen += 1;
    if (seen === count) return entry.global_index;
  }
  if (newest === null) return null;
  return Math.max(0, newest - count + 1);
}

/**
 * The row of the divider: the first confirmed entry at or above
 * `firstUnread`; -1 when there is none, or when the start is not loaded.
 */
export function unreadDividerAt(rows: readonly Entry[], firstUnread: number | null): number {
  if (firstUnread === null || rows.length === 0) return -1;
  if (rows[0]!.global_index > firstUnread) return -1;
  return rows.findIndex(
    (entry) => !isPendingIndex(entry.global_index) && entry.global_index >= firstUnread,
  );
}
