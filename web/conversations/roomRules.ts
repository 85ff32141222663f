// Rules of the room screen's header and details: nouns, labels, the meta
// line's due and "assigned to" texts, the member list's cut, who may remove
// whom, and the ages the details show. Pure: no React, no DOM, no requests.

export type RoomNoun = "task" | "doc" | "Work" | "thread" | "channel";

/** The word for a room by its kind's `type`. */
export function roomNoun(type: unknown): RoomNoun {
  if (type === "task") return "task";
  if (type === "doc") return "doc";
  if (type === "steps") return "Work";
  if (type === "thread") return "thread";
  return "channel";
}

/** The word the edit, archive and delete texts use: "task" for tasks, else "channel". */
export const taskOrChannel = (type: unknown): "task" | "channel" =>
  type === "task" ? "task" : "channel";

/** A room can be joined unless it is closed or archived. */
export const isJoinable = (status: unknown): boolean =>
  status !== "closed" && status !== "archived";

/** The header title button's label. */
export function detailsLabel(type: unknown, dm: boolean): string {
  if (dm) return "Conversation details";
  if (type === "task") return "Task details";
  if (type === "doc") return "Doc details";
  return "Channel details";
}

export const TASK_STATUS_TEXT: Readonly<Record<string, string>> = {
  todo: "To do",
  in_progress: "In progress",
  blocked: "Blocked",
  done: "Done",
  cancelled: "Cancelled",
};

export const PRIORITY_TEXT: Readonly<Record<string, string>> = {
  low: "Low",
  medium: "Medium",
  high: "High",
  urgent: "Urgent",
};

const labelOf = (table: Readonly<Record<string, string>>, value: unknown): string | null =>
  typeof value === "string" && Object.hasOwn(table, value) ? table[value]! : null;

const DAY_MS = 86_400_000;

function localMidnight(ms: number): number {
  const d = new Date(ms);
  return new Date(d.getFullYear(), d.getMonth(), d.getDate()).getTime();
}

/** Whole local days from today's midnight to the due day's midnight. */
export function daysUntil(dueMs: number, now: number): number {
  return Math.round((localMidnight(dueMs) - localMidnight(now)) / DAY_MS);
}

/** "overdue", "due today", "due tomorrow", "due Fri" within a week, else "due Mar 4". */
export function dueText(dueMs: number, now: number): string {
  const days = daysUntil(dueMs, now);
  if (days < 0) return "overdue";
  if (days === 0) return "due today";
  if (days === 1) return "due tomorrow";
  const d = new Date(dueMs);
  if (days < 7) return `due ${d.toLocaleDateString("en-US", { weekday: "short" })}`;
  return `due ${d.toLocaleDateString("en-US", { month: "short", day: "numeric" })}`;
}

/** The task's `assignees`, else its `owner`. */
export function taskAssignees(kind: Record<string, unknown> | null | undefined): string[] {
  const list = Array.isArray(kind?.assignees)
    ? kind.assignees.filter((a): a is string => typeof a === "string" && a !== "")
    : [];
  if (list.length > 0) return list;
  return typeof kind?.owner === "string" && kind.owner !== "" ? [kind.owner] : [];
}

/** Two names or fewer joined with " and ", more as "<first> and <n> others". */
export function assignedNames(names: readonly string[]): string {
  if (names.length <= 2) return names.join(" and ");
  return `${names[0]} and ${names.length - 1} others`;
}

export const memberCountText = (n: number): string => `${n} member${n === 1 ? "" : "s"}`;

/** The desktop header's meta line of a task: status, priority, due text and "assigned to". */
export function taskMetaLine(
  kind: Record<string, unknown> | null | undefined,
  nameOf: (id: string) => string,
  now: number,
): string {
  const parts: string[] = [];
  const status = labelOf(TASK_STATUS_TEXT, kind?.task_status);
  if (status) parts.push(status);
  const priority = labelOf(PRIORITY_TEXT, kind?.priority);
  if (priority) parts.push(priority);
  if (typeof kind?.due_at_ms === "number") parts.push(dueText(kind.due_at_ms, now));
  const assignees = taskAssignees(kind);
  if (assignees.length > 0) parts.push(`assigned to ${assignedNames(assignees.map(nameOf))}`);
  return parts.join(" · ");
}

/** The meta line of other rooms: the description and the member count. */
export function roomMetaLine(description: unknown, memberCount: number): string {
  const parts: string[] = [];
  if (typeof description === "string" && description.trim() !== "") parts.push(description);
  parts.push(memberCountText(memberCount));
  return parts.join(" · ");
}

/** Up to 7 members show in full; more show the first 6 and a "Show all" button. */
export const MEMBERS_IN_FULL = 7;
export const MEMBERS_CUT = 6;

export function memberListCut<M>(
  members: readonly M[],
  showAll: boolean,
): { shown: readonly M[]; more: number | null } {
  if (showAll || members.length <= MEMBERS_IN_FULL) return { shown: members, more: null };
  return { shown: members.slice(0, MEMBERS_CUT), more: members.length };
}

/** Whether the member (with this effective room role) may remove the row's member. */
export function mayRemoveMember(args: {
  myRole: string | null;
  rowRole: string;
  rowId: string;
  me: string;
  taskOwner: string | null;
}): boolean {
  const { myRole, rowRole, rowId, me, taskOwner } = args;
  if (myRole !== "owner" && myRole !== "admin") return false;
  if (rowRole === "owner" || rowId === me || rowId === taskOwner) return false;
  return !(myRole === "admin" && rowRole === "admin");
}

/** Owners change roles on rows that are neither an owner nor themselves. */
export const mayChangeRole = (myRole: string | null, rowRole: string, isMe: boolean): boolean =>
  myRole === "owner" && rowRole !== "owner" && !isMe;

/** "Just now", "<m>m ago", "<h>h ago", else short month and day. */
export function lastActivityText(ms: number, now: number): string {
  const diff = now - ms;
  if (diff < 60_000) return "Just now";
  if (diff < 3_600_000) return `${Math.floor(diff / 60_000)}m ago`;
  if (diff < DAY_MS) return `${Math.floor(diff / 3_600_000)}h ago`;
  return new Date(ms).toLocaleDateString("en-US", { month: "short", day: "numeric" });
}

/** The phone subtitle while people type. */
export function typingSubtitle(names: readonly string[], dm: boolean): string | null {
  if (names.length === 0) return null;
  if (dm) return "typing…";
  if (names.length === 1) return `${names[0]} is typing…`;
  const shown = names.slice(0, 2).join(", ");
  return `${shown}${names.length > 2 ? " and others" : ""} are typing…`;
}

/** The phone subtitle's member names: agents first, the member last as "You". */
export function memberNamesLine(
  members: readonly { agent_id: string; isAgent: boolean; name: string }[],
  me: string,
): string {
  const others = members.filter((m) => m.agent_id !== me);
  const ordered = [...others.filter((m) => m.isAgent), ...others.filter((m) => !m.isAgent)];
  const names = ordered.map((m) => m.name);
  if (members.some((m) => m.agent_id === me)) names.push("You");
  return names.join(", ");
}
