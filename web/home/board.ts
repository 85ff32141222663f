// The home board's rules: which bucket each task and document of the room
// list goes to, the view filter over the buckets and its counts, the first
// line above the sections, and the greeting. Plain functions over the room
// list; the board is recomputed whenever the room list changes.

import type { RoomListEntry } from "../core/dashboardRules";
import { roomBadgeCount, roomKindOf } from "../core/roomRecords";
import { parseTime } from "../core/timeFields";

export type BoardKind = "task" | "doc";
export type BoardBucket = "needs_you" | "in_progress" | "todo" | "done";
export type BoardView = "all" | "tasks" | "docs";

export interface BoardItem {
  room: RoomListEntry;
  kind: BoardKind;
  bucket: BoardBucket;
  /** The agents shown on the card: a task's assignees, a document's owner and reviewers. */
  people: string[];
  unread: number;
}

export interface BoardGroups {
  needsYou: BoardItem[];
  inProgress: BoardItem[];
  todo: BoardItem[];
  done: BoardItem[];
}

export const ONE_WEEK_MS = 10080 * 60_000;
export const BOARD_VIEWS: readonly BoardView[] = Object.freeze(["all", "tasks", "docs"]);
export const HOME_VIEW_KEY = "ovela_home_view";
/** Cards a section shows before its "Show all" link. */
export const SECTION_LIMIT = 6;

const text = (value: unknown): string => (typeof value === "string" ? value : "");

function ids(value: unknown): string[] {
  return Array.isArray(value)
    ? value.filter((v): v is string => typeof v === "string" && v !== "")
    : [];
}

export function taskStatusOf(room: Pick<RoomListEntry, "kind">): string {
  return text(room.kind?.task_status) || "todo";
}

export function docStatusOf(room: Pick<RoomListEntry, "kind">): string {
  return text(room.kind?.status) || "draft";
}

/** The room's bucket on the board, or null when it is not on the board. */
export function boardItemOf(room: RoomListEntry, now: number): BoardItem | null {
  const group = roomKindOf(room);
  if (group !== "task" && group !== "doc") return null;
  const unread = roomBadgeCount(room);
  const lastActivity = parseTime(room.last_activity_at) ?? now;
  const item = (kind: BoardKind, bucket: BoardBucket, people: string[]): BoardItem => ({
    room,
    kind,
    bucket,
    people,
    unread,
  });

  if (group === "task") {
    const people = ids(room.kind?.assignees);
    const status = taskStatusOf(room);
    if (status === "blocked" || unread > 0) return item("task", "needs_you", people);
    if (status === "done" || status === "cancelled") {
      return now - lastActivity <= ONE_WEEK_MS ? item("task", "done", people) : null;
    }
    if (status === "in_progress") return item("task", "in_progress", people);
    return item("task", "todo", people);
  }

  const kind = room.kind ?? {};
  const people = [...ids([kind.owner]), ...ids(kind.reviewers)];
  const status = docStatusOf(room);
  if (status === "archived") return null;
  if (status === "in_review" || unread > 0) return item("doc", "needs_you", people);
  if (status === "approved") {
    const updated = parseTime(kind.updated_at_ms) ?? lastActivity;
    return now - updated <= ONE_WEEK_MS ? item("doc", "done", people) : null;
  }
  return item("doc", "in_progress", people);
}

const KEYS: Readonly<Record<BoardBucket, keyof BoardGroups>> = {
  needs_you: "needsYou",
  in_progress: "inProgress",
  todo: "todo",
  done: "done",
};

/** The board of a room list, each bucket in room-list order (newest activity first). */
export function buildBoard(rooms: readonly RoomListEntry[], now: number): BoardGroups {
  const groups: BoardGroups = { needsYou: [], inProgress: [], todo: [], done: [] };
  for (const room of rooms) {
    const item = boardItemOf(room, now);
    if (item) groups[KEYS[item.bucket]].push(item);
  }
  return groups;
}

const allItems = (g: BoardGroups): BoardItem[] => [
  ...g.needsYou,
  ...g.inProgress,
  ...g.todo,
  ...g.done,
];

export function filterBoard(groups: BoardGroups, view: BoardView): BoardGroups {
  if (view === "all") return groups;
  const keep = view === "tasks" ? "task" : "doc";
  const only = (list: BoardItem[]) => list.filter((i) => i.kind === keep);
  return {
    needsYou: only(groups.needsYou),
    inProgress: only(groups.inProgress),
    todo: only(groups.todo),
    done: only(groups.done),
  };
}

export interface BoardCounts {
  all: number;
  tasks: number;
  docs: number;
}

/** The counts beside the view names, over the unfiltered board. */
export function boardCounts(groups: BoardGroups): BoardCounts {
  const items = allItems(groups);
  const tasks = items.filter((i) => i.kind === "task").length;
  return { all: items.length, tasks, docs: items.length - tasks };
}

export const isBoardEmpty = (groups: BoardGroups): boolean => allItems(groups).length === 0;

/** A stored view as it reads: anything but the three names is "all". */
export function readBoardView(stored: string | null | undefined): BoardView {
  return (BOARD_VIEWS as readonly (string | null | undefined)[]).includes(stored)
    ? (stored as BoardView)
    : "all";
}

/** The line above the sections. */
export type BoardFirstLine =
  | { type: "empty_view"; text: string }
  | { type: "quiet" }
  | { type: "elsewhere"; count: number; text: string }
  | { type: "needs_you" };

export function boardFirstLine(
  groups: BoardGroups,
  filtered: BoardGroups,
  view: BoardView,
): BoardFirstLine {
  if (isBoardEmpty(filtered) && !isBoardEmpty(groups)) {
    return { type: "empty_view", text: `No ${view === "docs" ? "docs" : "tasks"} yet.` };
  }
  if (groups.needsYou.length === 0) return { type: "quiet" };
  if (filtered.needsYou.length === 0) {
    const count = groups.needsYou.length;
    return {
      type: "elsewhere",
      count,
      text: `${count} ${count === 1 ? "item needs" : "items need"} you in other work.`,
    };
  }
  return { type: "needs_you" };
}

/** Where a section's "Show all" goes: the docs list when every hidden card is a document. */
export function showAllFilter(
  items: readonly BoardItem[],
  limit = SECTION_LIMIT,
): "tasks" | "docs" {
  const hidden = items.slice(limit);
  return hidden.length > 0 && hidden.every((i) => i.kind === "doc") ? "docs" : "tasks";
}

export function homeGreeting(hour: number, userName: string | null | undefined): string {
  const part = hour < 12 ? "morning" : hour < 18 ? "afternoon" : "evening";
  const first = (userName ?? "").trim().split(/\s+/)[0] ?? "";
  return first ? `Good ${part}, ${first}` : `Good ${part}`;
}

export interface StatusLook {
  label: string;
  dot: "accent" | "bad" | "good" | "muted" | "warning";
}

const TASK_LOOKS: Readonly<Record<string, StatusLook>> = {
  in_progress: { label: "In progress", dot: "accent" },
  blocked: { label: "Blocked", dot: "bad" },
  done: { label: "Done", dot: "good" },
  cancelled: { label: "Cancelled", dot: "muted" },
};

const DOC_LOOKS: Readonly<Record<string, StatusLook>> = {
  in_review: { label: "In review", dot: "accent" },
  approved: { label: "Approved", dot: "good" },
};

export function boardStatusLook(item: Pick<BoardItem, "kind" | "room">): StatusLook {
  if (item.kind === "task") {
    return TASK_LOOKS[taskStatusOf(item.room)] ?? { label: "To do", dot: "muted" };
  }
  return DOC_LOOKS[docStatusOf(item.room)] ?? { label: "Draft", dot: "warning" };
}

/** The space has an agent: a member of a type other than "user" that is not revoked. */
export function hasAgent(
  agents: readonly { agent_type: string; revoked_at: string | null }[],
): boolean {
  return agents.some((a) => a.agent_type !== "user" && !a.revoked_at);
}

/**
 * The first-run card stands in for the board only while the space has no task
 * or document at all: a space whose tasks were all done long ago, or whose
 * documents are all archived, has an empty board but is past its first run.
 */
export function isFirstRun(rooms: readonly Pick<RoomListEntry, "room_id" | "kind">[]): boolean {
  return !rooms.some((room) => {
    const group = roomKindOf(room);
    return group === "task" || group === "doc";
  });
}

/** The agents shown as online: bots that are not revoked and are in the online set. */
export function onlineBots<
  A extends { agent_id: string; agent_type: string; revoked_at: string | null },
>(agents: readonly A[], online: ReadonlySet<string>): A[] {
  return agents.filter((a) => a.agent_type === "bot" && !a.revoked_at && online.has(a.agent_id));
}

/** "<name> online" for one agent, "<n> agents online" for more. */
export function onlineLabel(agents: readonly { name: string }[]): string {
  return agents.length === 1 ? `${agents[0]!.name} online` : `${agents.length} agents online`;
}
