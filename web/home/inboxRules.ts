// Which document rooms ask something of the member: a review asked of them,
// or a discussion with unread messages, and threads with unread replies.
// Pure rules over the room list and the unread thread list.

import { attachmentSummary } from "../core/attachmentRules";
import type { RoomListEntry } from "../core/dashboardRules";
import type { Entry } from "../core/entry";
import { dmPeer, docKindOf, isDm } from "../core/roomRecords";
import { runPool } from "../core/runPool";
import type { ThreadSummary } from "../core/threadRecords";
import { entryText, toPlainText } from "../conversations/plainText";

interface DocRoomLike {
  room_id: string;
  kind?: unknown;
  muted?: boolean;
  unread_count?: number;
}

function docKind(room: DocRoomLike): { status?: unknown; reviewers?: unknown } | undefined {
  const kind = room.kind;
  if (typeof kind !== "object" || kind === null) return undefined;
  return (kind as { type?: unknown }).type === "doc" ? (kind as { status?: unknown }) : undefined;
}

/** Document rooms in review whose reviewers include me; none without an id. */
export function docsAwaitingMyReview<R extends DocRoomLike>(
  docRooms: readonly R[],
  myId: string | null | undefined,
): R[] {
  if (!myId) return [];
  return docRooms.filter((room) => {
    const kind = docKind(room);
    return (
      kind?.status === "in_review" && Array.isArray(kind.reviewers) && kind.reviewers.includes(myId)
    );
  });
}

/** Unmuted document rooms with unread messages, leaving out those awaiting my review. */
export function unreadDocDiscussions<R extends DocRoomLike>(
  docRooms: readonly R[],
  awaitingReview: readonly R[],
): R[] {
  const awaiting = new Set(awaitingReview.map((room) => room.room_id));
  return docRooms.filter(
    (room) => !awaiting.has(room.room_id) && room.muted !== true && (room.unread_count ?? 0) > 0,
  );
}

// ---------------------------------------------------------------------------
// Items, tabs and sections

export type InboxKind = "review" | "discussion" | "reply";

export type InboxItem =
  | { kind: "review"; id: string; room: RoomListEntry }
  | { kind: "discussion"; id: string; room: RoomListEntry }
  | { kind: "reply"; id: string; thread: ThreadSummary };

export const INBOX_TABS = [
  { id: "all", label: "All" },
  { id: "reviews", label: "Reviews" },
  { id: "discussions", label: "Discussions" },
  { id: "replies", label: "Replies" },
] as const;

export type InboxTab = (typeof INBOX_TABS)[number]["id"];

export const reviewItemId = (room: string): string => `review:${room}`;
export const discussionItemId = (room: string): string => `discussion:${room}`;
export const replyItemId = (threadRoom: string): string => `reply:${threadRoom}`;

export function unreadThreads(threads: readonly ThreadSummary[]): ThreadSummary[] {
  return threads.filter((thread) => thread.unreadCount > 0);
}

/** The reviews, then the discussions, then the replies. */
export function buildInboxItems(
  awaitingReview: readonly RoomListEntry[],
  threads: readonly ThreadSummary[],
  discussions: readonly RoomListEntry[],
): InboxItem[] {
  return [
    ...awaitingReview.map((room): InboxItem => ({
      kind: "review",
      id: reviewItemId(room.room_id),
      room,
    })),
    ...discussions.map((room): InboxItem => ({
      kind: "discussion",
      id: discussionItemId(room.room_id),
      room,
    })),
    ...threads.map((thread): InboxItem => ({
      kind: "reply",
      id: replyItemId(thread.threadRoomId),
      thread,
    })),
  ];
}

const TAB_KIND: Record<Exclude<InboxTab, "all">, InboxKind> = {
  reviews: "review",
  discussions: "discussion",
  replies: "reply",
};

export function filterInboxItems(items: readonly InboxItem[], tab: InboxTab): InboxItem[] {
  if (tab === "all") return [...items];
  const kind = TAB_KIND[tab];
  return items.filter((item) => item.kind === kind);
}

export type InboxCounts = Record<InboxTab, number>;

export function countInboxItems(items: readonly InboxItem[]): InboxCounts {
  const counts: InboxCounts = { all: items.length, reviews: 0, discussions: 0, replies: 0 };
  for (const item of items) {
    if (item.kind === "review") counts.reviews++;
    else if (item.kind === "discussion") counts.discussions++;
    else counts.replies++;
  }
  return counts;
}

export interface InboxGroups {
  waiting: InboxItem[];
  discussions: InboxItem[];
  replies: InboxItem[];
}

export function groupInboxItems(items: readonly InboxItem[]): InboxGroups {
  return {
    waiting: items.filter((item) => item.kind === "review"),
    discussions: items.filter((item) => item.kind === "discussion"),
    replies: items.filter((item) => item.kind === "reply"),
  };
}

export const DAY_BUCKETS = [
  { id: "today", label: "Today" },
  { id: "week", label: "This week" },
  { id: "earlier", label: "Earlier" },
] as const;

export type DayBucket = (typeof DAY_BUCKETS)[number]["id"];

const DAY_MS = 24 * 60 * 60 * 1000;

function localMidnight(ms: number): number {
  const day = new Date(ms);
  day.setHours(0, 0, 0, 0);
  return day.getTime();
}

/** Newest first (timeless last), then today, this week (fewer than 7 local days back) or earlier. */
export function bucketByDay<T>(
  items: readonly T[],
  timeOf: (item: T) => number | undefined,
  now: number,
): Record<DayBucket, T[]> {
  const timed = items.map((item) => {
    const time = timeOf(item);
    return { item, time: typeof time === "number" && Number.isFinite(time) ? time : undefined };
  });
  timed.sort((a, b) => {
    if (a.time === undefined) return b.time === undefined ? 0 : 1;
    if (b.time === undefined) return -1;
    return b.time - a.time;
  });
  const buckets: Record<DayBucket, T[]> = { today: [], week: [], earlier: [] };
  const today = localMidnight(now);
  for (const { item, time } of timed) {
    if (time === undefined) buckets.earlier.push(item);
    else if (time >= today) buckets.today.push(item);
    else if (Math.round((today - localMidnight(time)) / DAY_MS) < 7) buckets.week.push(item);
    else buckets.earlier.push(item);
  }
  return buckets;
}

// ---------------------------------------------------------------------------
// Reading and marking

/** Replies read for one thread, with the thread's activity time when they were read. */
export interface LatestReplies {
  lastActivityAt: number | undefined;
  entries: Entry[] | null;
}

/** The highest index among the replies, only when read for the thread's current activity. */
export function loadedLastIndex(
  thread: Pick<ThreadSummary, "lastActivityAt">,
  latest: LatestReplies | undefined,
): number | undefined {
  if (!latest || latest.lastActivityAt !== thread.lastActivityAt) return undefined;
  if (!latest.entries || latest.entries.length === 0) return undefined;
  return Math.max(...latest.entries.map((entry) => entry.global_index));
}

/** Commits each thread's last index as its read offset, 4 at a time; answers the failures. */
export async function markThreadsRead(
  threads: readonly ThreadSummary[],
  lastIndexOf: (thread: ThreadSummary) => Promise<number | undefined>,
  commit: (thread: ThreadSummary, index: number) => Promise<void>,
): Promise<number> {
  let failed = 0;
  await runPool(threads, 4, async (thread) => {
    try {
      const index = await lastIndexOf(thread);
      if (index !== undefined) await commit(thread, index);
    } catch {
      failed++;
    }
  });
  return failed;
}

// ---------------------------------------------------------------------------
// Rows

export interface InboxRow {
  who: string;
  whoId: string | undefined;
  whoType: "agent" | "doc";
  verb: string;
  where: string;
  time: number | undefined;
  title: string;
  snippet?: string;
  unread: boolean;
}

export interface RowContext {
  me: string | null;
  /** A member's name by agent id. */
  nameOf: (agentId: string) => string | undefined;
  /** A room of the room list by id. */
  roomOf: (roomId: string) => RoomListEntry | undefined;
  anchorOf: (threadRoomId: string) => Entry | undefined;
  repliesOf: (threadRoomId: string) => LatestReplies | undefined;
}

const plural = (n: number, one: string, many: string): string => `${n} ${n === 1 ? one : many}`;

/** The trimmed plain text of an entry's text parts, else its attachment summary. */
export function entryPlainText(entry: Entry): string {
  const text = toPlainText(entryText(entry)).trim();
  return text !== "" ? text : attachmentSummary(entry);
}

function docRow(item: Extract<InboxItem, { room: RoomListEntry }>, ctx: RowContext): InboxRow {
  const room = item.room;
  const kind = docKindOf(room);
  const title = room.name || room.room_id;
  const unread = room.unread_count > 0;
  if (item.kind === "discussion") {
    return {
      who: "Doc discussion",
      whoId: room.room_id,
      whoType: "doc",
      verb: plural(room.unread_count, "new message", "new messages"),
      where: "Doc",
      time: room.last_activity_at,
      title,
      unread,
    };
  }
  const owner = typeof kind?.owner === "string" && kind.owner !== "" ? kind.owner : undefined;
  const versions = Number(kind?.version_count) || 0;
  return {
    who: (owner && ctx.nameOf(owner)) || owner || "Someone",
    whoId: owner,
    whoType: "agent",
    verb: "asked for your review",
    where: versions > 0 ? `Doc · v${versions}` : "Doc",
    time: room.last_activity_at,
    title,
    unread,
  };
}

function threadWhere(parent: string, ctx: RowContext): string {
  const room = ctx.roomOf(parent);
  if (isDm(parent)) {
    const peer = dmPeer(parent, ctx.me);
    const name = (peer && ctx.nameOf(peer)) || room?.name;
    return name ? `DM with ${name}` : "Direct message";
  }
  return `#${room?.name || parent}`;
}

function replyRow(thread: ThreadSummary, ctx: RowContext): InboxRow {
  const anchor = ctx.anchorOf(thread.threadRoomId);
  const latest = ctx.repliesOf(thread.threadRoomId);
  const replies = latest?.entries && latest.entries.length > 0 ? latest.entries : undefined;
  const newest = replies?.[replies.length - 1];
  const sender = newest?.sender ?? anchor?.sender;
  const row: InboxRow = {
    who: (sender && ctx.nameOf(sender)) || sender || "A thread",
    whoId: sender,
    whoType: "agent",
    verb: newest ? "replied" : plural(thread.unreadCount, "new reply", "new replies"),
    where: threadWhere(thread.parentRoomId, ctx),
    time: thread.lastActivityAt,
    title: anchor ? entryPlainText(anchor) || "No text" : `Message #${thread.anchorIndex}`,
    unread: thread.unreadCount > 0,
  };
  if (newest) row.snippet = entryPlainText(newest) || "No text";
  return row;
}

export function inboxRow(item: InboxItem, ctx: RowContext): InboxRow {
  return item.kind === "reply" ? replyRow(item.thread, ctx) : docRow(item, ctx);
}

const ROW_NOUN: Record<InboxKind, string> = {
  review: "review",
  discussion: "discussion",
  reply: "thread",
};

export function inboxRowLabel(kind: InboxKind, row: InboxRow): string {
  const label = `${row.who} ${row.verb}: ${row.title}, ${ROW_NOUN[kind]} in ${row.where}`;
  return row.unread ? `${label}, unread` : label;
}

/** "now", then whole minutes, hours, days and weeks, rounded down; never negative. */
export function shortTime(time: number, now: number): string {
  const age = Math.max(0, now - time);
  const minutes = Math.floor(age / 60_000);
  if (minutes < 1) return "now";
  if (minutes < 60) return `${minutes}m`;
  const hours = Math.floor(minutes / 60);
  if (hours < 24) return `${hours}h`;
  const days = Math.floor(hours / 24);
  if (days < 7) return `${days}d`;
  return `${Math.floor(days / 7)}w`;
}

// ---------------------------------------------------------------------------
// Placement

export interface Box {
  left: number;
  top: number;
  width: number;
  height: number;
}

export interface Placement {
  width: number;
  left: number;
  top: number;
}

/**
 * Where the popover sits, in page pixels divided by the zoom: nothing on
 * phones (a full-screen sheet), beside a visible anchor on wide screens, else centred.
 */
export function inboxPlacement(input: {
  windowWidth: number;
  windowHeight: number;
  zoom: number;
  /** The anchor's box as measured, or nothing when absent or hidden. */
  anchor: Box | null;
  inboxHeight: number;
}): Placement | null {
  const z = input.zoom > 0 ? input.zoom : 1;
  const w = input.windowWidth / z;
  const h = input.windowHeight / z;
  if (w < 768) return null;
  const width = Math.min(440, w - 16);
  const height = input.inboxHeight / z;
  const a = input.anchor
    ? {
        left: input.anchor.left / z,
        top: input.anchor.top / z,
        width: input.anchor.width / z,
        height: input.anchor.height / z,
      }
    : null;
  if (w >= 1024 && a && a.width > 0 && a.left + a.width > 0 && a.left < w) {
    return {
      width,
      left: Math.min(a.left + a.width + 8, w - width - 8),
      top: Math.max(8, Math.min(a.top, h - height - 8)),
    };
  }
  return { width, left: Math.max(8, (w - width) / 2), top: Math.max(8, (h - height) / 2) };
}
