// Keeping a room's entry list consistent whichever of the send answer, the
// stream's entry and a page fetch arrives first; the memory of recently shown
// rooms; the gap fill of a cached room; and the reaction rules.
//
// Lists are sorted by `global_index` ascending; the client's own unconfirmed
// messages carry an index above 10^12 and therefore sit at the end. Every
// function returns a new array when it changes something and the very same
// array when it does not, so callers can compare by identity.

import { PENDING_INDEX_FLOOR, ROOM_ENTRY_LIMIT } from "./cacheRules";
import { cachedSpace, dropCachedRoom, purgeSenderFromCache } from "./encryptedCache";
import type { EngineRequestOptions } from "./engineClient";
import type { Entry, EntryPayload } from "./entry";
import { listMessages, type MessagePage } from "./roomMessages";

// ---------------------------------------------------------------------------
// List functions

export const isPendingIndex = (index: number): boolean => index > PENDING_INDEX_FLOOR;

/** The position where the run of pending entries at the end begins. */
function pendingStart(list: readonly Entry[]): number {
  let i = list.length;
  while (i > 0 && isPendingIndex(list[i - 1]!.global_index)) i -= 1;
  return i;
}

/** The first position whose index is above `index` (the list is sorted). */
function upperBound(list: readonly Entry[], index: number): number {
  let lo = 0;
  let hi = list.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (list[mid]!.global_index <= index) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

/** The position of the confirmed entry with exactly this index, or -1. */
export function indexOfGlobalIndex(list: readonly Entry[], index: number): number {
  if (isPendingIndex(index)) return -1;
  let lo = 0;
  let hi = pendingStart(list) - 1;
  while (lo <= hi) {
    const mid = (lo + hi) >> 1;
    const at = list[mid]!.global_index;
    if (at === index) return mid;
    if (at < index) lo = mid + 1;
    else hi = mid - 1;
  }
  return -1;
}

/** The list with the entry placed after every entry whose index is at most its own. */
export function insertEntrySorted(list: readonly Entry[], entry: Entry): Entry[] {
  const last = list[list.length - 1];
  if (!last || last.global_index <= entry.global_index) return [...list, entry];
  const at = upperBound(list, entry.global_index);
  return [...list.slice(0, at), entry, ...list.slice(at)];
}

const messageIdOf = (entry: Entry): string | undefined => {
  const id = entry.payload?.message_id;
  return typeof id === "string" && id !== "" ? id : undefined;
};

/** The text parts of an entry joined without separator (for matching a pending twin). */
function matchText(entry: Entry): string {
  const parts = entry.payload?.parts;
  if (!Array.isArray(parts)) return "";
  return parts
    .map((part) => {
      const text = (part as { text?: unknown } | null)?.text;
      return typeof text === "string" ? text : "";
    })
    .join("");
}

/** The position of the pending twin of a server entry, or -1. */
export function findPendingMatch(list: readonly Entry[], server: Entry): number {
  const start = pendingStart(list);
  if (start === list.length) return -1;
  const id = messageIdOf(server);
  if (id !== undefined) {
    for (let i = start; i < list.length; i += 1) if (messageIdOf(list[i]!) === id) return i;
  }
  const text = matchText(server);
  let best = -1;
  for (let i = start; i < list.length; i += 1) {
    const pending = list[i]!;
    if (pending.sender !== server.sender || matchText(pending) !== text) continue;
    if (best === -1 || pending.global_index < list[best]!.global_index) best = i;
  }
  return best;
}

/** The list holds the entry: a confirmed one at its index, or a pending one with its message id. */
export function hasEntry(list: readonly Entry[], entry: Entry): boolean {
  if (indexOfGlobalIndex(list, entry.global_index) !== -1) return true;
  const id = messageIdOf(entry);
  if (id === undefined) return false;
  for (let i = pendingStart(list); i < list.length; i += 1) {
    if (messageIdOf(list[i]!) === id) return true;
  }
  return false;
}

const without = <T>(list: readonly T[], at: number): T[] => [
  ...list.slice(0, at),
  ...list.slice(at + 1),
];

/** Moves the pending entry with this message id to the server's index. */
export function confirmPending(list: readonly Entry[], messageId: string, index: number): Entry[] {
  const start = pendingStart(list);
  let at = -1;
  for (let i = start; i < list.length; i += 1) {
    if (messageIdOf(list[i]!) === messageId) {
      at = i;
      break;
    }
  }
  if (at === -1) return list as Entry[];
  const rest = without(list, at);
  // The stream was faster: the confirmed entry is already there.
  if (indexOfGlobalIndex(rest, index) !== -1) return rest;
  return insertEntrySorted(rest, { ...list[at]!, global_index: index });
}

/** The list after taking in a server entry. */
export function mergeEntry(list: readonly Entry[], server: Entry): Entry[] {
  const twin = findPendingMatch(list, server);
  if (twin !== -1) {
    const rest = without(list, twin);
    return indexOfGlobalIndex(rest, server.global_index) !== -1
      ? rest
      : insertEntrySorted(rest, server);
  }
  const at = indexOfGlobalIndex(list, server.global_index);
  if (at !== -1) {
    const current = list[at]!;
    const id = messageIdOf(server);
    const edited =
      id !== undefined &&
      messageIdOf(current) === id &&
      current.timestamp_ms !== server.timestamp_ms;
    if (!edited) return list as Entry[];
    const next = [...list];
    next[at] = server;
    return next;
  }
  return hasEntry(list, server) ? (list as Entry[]) : insertEntrySorted(list, server);
}

export interface MemberChange {
  kind: "member_excluded" | "member_restored";
  agentId: string;
}

/** The member change a system entry announces, or null. */
export function memberChangeOf(
  entry: Pick<Entry, "payload"> | null | undefined,
): MemberChange | null {
  const payload = entry?.payload;
  if (!payload || payload.type !== "system") return null;
  if (typeof payload.agent_id !== "string" || payload.agent_id === "") return null;
  const kind = payload.kind;
  if (kind !== "member_excluded" && kind !== "member_restored") return null;
  return { kind: kind as MemberChange["kind"], agentId: payload.agent_id };
}

// ---------------------------------------------------------------------------
// Memories

const MEMORY_ROOM_LIMIT = 20;

export interface RoomMemoryRecord {
  messages: Entry[];
  /** Older entries exist on the server. */
  hasMore: boolean;
  /** When the timeline loader last filled the list (ms). */
  filledAt?: number;
  /** The index up to which the list is known complete. */
  syncedTo?: number;
}

export interface ScrollAnchor {
  globalIndex: number;
  offsetFromTop: number;
  atBottom: boolean;
}

const messageMemory = new Map<string, RoomMemoryRecord>();
const scrollMemory = new Map<string, ScrollAnchor>();

function trimmed(record: RoomMemoryRecord): RoomMemoryRecord {
  if (record.messages.length <= ROOM_ENTRY_LIMIT) return record;
  return { ...record, messages: record.messages.slice(-ROOM_ENTRY_LIMIT), hasMore: true };
}

/** Recently shown rooms, most recently used last. */
export const RoomMessageMemory = {
  get(room: string): RoomMemoryRecord | undefined {
    const record = messageMemory.get(room);
    if (record) {
      messageMemory.delete(room);
      messageMemory.set(room, record);
    }
    return record;
  },
  set(room: string, record: RoomMemoryRecord): void {
    messageMemory.delete(room);
    messageMemory.set(room, trimmed(record));
    while (messageMemory.size > MEMORY_ROOM_LIMIT) {
      messageMemory.delete(messageMemory.keys().next().value as string);
    }
  },
  /** Reads without counting as a use. */
  peek(room: string): RoomMemoryRecord | undefined {
    return messageMemory.get(room);
  },
  delete(room: string): void {
    messageMemory.delete(room);
  },
  clear(): void {
    messageMemory.clear();
  },
};

export const RoomScrollMemory = {
  get(room: string): ScrollAnchor | undefined {
    return scrollMemory.get(room);
  },
};

export function rememberRoomScroll(room: string, anchor: ScrollAnchor): void {
  scrollMemory.delete(room);
  scrollMemory.set(room, anchor);
  while (scrollMemory.size > MEMORY_ROOM_LIMIT) {
    scrollMemory.delete(scrollMemory.keys().next().value as string);
  }
}

/** Empties both memories (logout, space change). */
export function clearRoomMemory(): void {
  messageMemory.clear();
  scrollMemory.clear();
}

/** What a stream entry may lack; the memory copy fills it in. */
export interface StreamEntry {
  global_index?: unknown;
  sender?: unknown;
  timestamp_ms?: unknown;
  payload?: EntryPayload | null;
}

/** Takes one stream entry into the memory (and the cache) whether the room is shown or not. */
export function applyEntryToMemory(room: string, entry: StreamEntry): void {
  const change = memberChangeOf(entry as Entry);
  const space = cachedSpace();
  if (change?.kind === "member_restored") {
    // Loaded afresh next time, with the restored member's history.
    messageMemory.delete(room);
    if (space !== null) void dropCachedRoom(space, room);
    return;
  }
  let record = messageMemory.get(room);
  if (change?.kind === "member_excluded") {
    if (space !== null) void purgeSenderFromCache(space, room, change.agentId);
    if (record) {
      const kept = record.messages.filter((e) => e.sender !== change.agentId);
      if (kept.length !== record.messages.length) {
        record = { ...record, messages: kept };
        messageMemory.set(room, record);
      }
    }
  }
  const index = entry.global_index;
  const sender = entry.sender;
  if (!record || typeof index !== "number" || typeof sender !== "string" || sender === "") return;
  if (indexOfGlobalIndex(record.messages, index) !== -1) return;
  const copy: Entry = {
    global_index: index,
    sender,
    timestamp_ms: typeof entry.timestamp_ms === "number" ? entry.timestamp_ms : Date.now(),
    payload: entry.payload ?? { type: "message", message_id: `idx-${index}`, parts: [] },
  };
  let list = record.messages;
  const twin = findPendingMatch(list, copy);
  if (twin !== -1) list = without(list, twin);
  messageMemory.set(room, trimmed({ ...record, messages: insertEntrySorted(list, copy) }));
}

// ---------------------------------------------------------------------------
// Gap fill

const CATCH_UP_PAGE = 201;
const CATCH_UP_MAX = 200;
const NEWEST_PAGE = 50;

export type CatchUpResetReason = "gap" | "too-many" | "restored" | "floor";

export type CatchUpResult =
  | { kind: "ok"; messages: Entry[]; to: number; excluded: string[]; floorMs: number }
  | { kind: "reset"; reason: CatchUpResetReason };

const reset = (reason: CatchUpResetReason): CatchUpResult => ({ kind: "reset", reason });

function pageEntries(page: MessagePage): Entry[] {
  if (!Array.isArray(page.entries)) return [];
  return page.entries.filter(
    (e): e is Entry =>
      typeof e === "object" && e !== null && typeof (e as Entry).global_index === "number",
  );
}

const isNumber = (value: unknown): value is number =>
  typeof value === "number" && Number.isFinite(value);

/**
 * Fills what a cached room (known complete up to `to`) missed, or tells the
 * caller to load it from scratch when the gap cannot be closed exactly.
 */
export async function catchUpRoom(
  space: string,
  room: string,
  cached: readonly Entry[],
  to: number,
  opts?: EngineRequestOptions,
): Promise<CatchUpResult> {
  let start = to + 1;
  let floor = 0;
  const fresh: Entry[] = [];
  for (let first = true; ; first = false) {
    const page = await listMessages(space, room, { limit: CATCH_UP_PAGE, from_index: start }, opts);
    if (first && isNumber(page.first_available_index) && page.first_available_index > to + 1) {
      return reset("gap");
    }
    if (isNumber(page.history_floor_ms)) floor = page.history_floor_ms;
    const entries = pageEntries(page);
    fresh.push(...entries);
    if (fresh.length > CATCH_UP_MAX) return reset("too-many");
    if (page.has_more !== true) break;
    const last = entries[entries.length - 1];
    const next = isNumber(page.next_index) ? page.next_index : last ? last.global_index + 1 : null;
    if (next === null || next <= start) break;
    start = next;
  }

  const excluded: string[] = [];
  for (const entry of fresh) {
    const change = memberChangeOf(entry);
    if (change?.kind === "member_restored") return reset("restored");
    if (change?.kind === "member_excluded" && !excluded.includes(change.agentId))
      excluded.push(change.agentId);
  }

  const byIndex = new Map<number, Entry>();
  for (const entry of cached)
    if (!isPendingIndex(entry.global_index)) byIndex.set(entry.global_index, entry);
  for (const entry of fresh) byIndex.set(entry.global_index, entry);

  let high = fresh.length > 0 ? Math.max(to, fresh[fresh.length - 1]!.global_index) : to;

  if (fresh.length < NEWEST_PAGE) {
    const page = await listMessages(
      space,
      room,
      { limit: NEWEST_PAGE, before_index: Number.MAX_SAFE_INTEGER },
      opts,
    );
    const newest = pageEntries(page).sort((a, b) => a.global_index - b.global_index);
    if (isNumber(page.history_floor_ms) && page.history_floor_ms > floor)
      floor = page.history_floor_ms;
    if (newest.length > 0 && newest[0]!.global_index <= high) {
      // The newest page joins what the client holds.
      for (const entry of newest) byIndex.set(entry.global_index, entry);
      high = Math.max(high, newest[newest.length - 1]!.global_index);
    } else {
      for (const entry of newest)
        if (entry.global_index <= high) byIndex.set(entry.global_index, entry);
    }
  }

  let messages = [...byIndex.values()].sort((a, b) => a.global_index - b.global_index);
  if (excluded.length > 0) messages = messages.filter((e) => !excluded.includes(e.sender));
  if (floor > 0) {
    messages = messages.filter((e) => !(isNumber(e.timestamp_ms) && e.timestamp_ms < floor));
    if (messages.length === 0) return reset("floor");
  }
  return { kind: "ok", messages, to: high, excluded, floorMs: floor };
}

// ---------------------------------------------------------------------------
// Reactions

const REACTION_LIMIT = 20;

export const QUICK_REACTIONS = ["👍", "❤️", "😂", "😮", "😢", "🙏"] as const;

export interface ReactionItem {
  emoji: string;
  count: number;
  /** This member has reacted. */
  reacted: boolean;
}

/** What a reaction event carries (the stream's reaction update). */
export interface ReactionEvent {
  emoji: string;
  agent_id: string;
  action: "add" | "remove";
  count: number;
}

export function canReact(entry: Pick<Entry, "sender" | "payload" | "global_index">): boolean {
  return (
    entry.sender !== "system" &&
    entry.payload?.type === "message" &&
    !isPendingIndex(entry.global_index)
  );
}

export function applyReactionEvent(
  items: readonly ReactionItem[],
  event: ReactionEvent,
  me: string | null,
): ReactionItem[] {
  const count = Math.max(0, event.count);
  const mine = me !== null && event.agent_id === me;
  const at = items.findIndex((item) => item.emoji === event.emoji);
  if (count === 0) return at === -1 ? [...items] : without(items, at);
  if (at === -1)
    return [...items, { emoji: event.emoji, count, reacted: mine && event.action === "add" }];
  const current = items[at]!;
  const reacted = mine ? event.action === "add" : current.reacted;
  const next = [...items];
  next[at] = { ...current, count, reacted };
  return next;
}

export function hasReacted(items: readonly ReactionItem[], emoji: string): boolean {
  return items.some((item) => item.emoji === emoji && item.reacted);
}

/** The optimistic change of my own reaction. */
export function toggleReactionLocal(
  items: readonly ReactionItem[],
  emoji: string,
  on: boolean,
): ReactionItem[] {
  const at = items.findIndex((item) => item.emoji === emoji);
  const current = at === -1 ? undefined : items[at]!;
  if ((current?.reacted ?? false) === on) return [...items];
  if (on) {
    if (!current) return [...items, { emoji, count: 1, reacted: true }];
    const next = [...items];
    next[at] = { ...current, count: current.count + 1, reacted: true };
    return next;
  }
  const count = current!.count - 1;
  if (count <= 0) return without(items, at);
  const next = [...items];
  next[at] = { ...current!, count, reacted: false };
  return next;
}

export function canAddReaction(items: readonly ReactionItem[], emoji: string): boolean {
  return items.some((item) => item.emoji === emoji) || items.length < REACTION_LIMIT;
}
