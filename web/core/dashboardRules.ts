// The dashboard store's rules over server records: reading the engine's rooms,
// agents and schedules; building the room list from a fetch and the previous
// list; folding a batch of live entries into it; the room groups, the badge
// total and last-message previews. Plain functions, no I/O.

import { readAvatar, type Avatar } from "./avatarRecords";
import type { Entry } from "./entry";
import { isObject, type JsonObject } from "./jsonValues";
import { dmPeer, isDm, ROOM_GROUPS, roomKindOf, type RoomGroup } from "./roomRecords";
import { parseTime } from "./timeFields";

export interface LastMessage {
  index: number;
  from: string;
  text: string;
  at: number;
}

export interface RoomListEntry {
  room_id: string;
  name: string;
  kind: Record<string, unknown> | null;
  muted: boolean;
  is_member: boolean;
  unread_count: number;
  last_activity_at?: number;
  server_activity_at?: number;
  read_through_at?: number;
  thread_unread_count: number;
  thread_activity_at?: number;
  server_thread_activity_at?: number;
  thread_live_seq?: number;
  last_message?: LastMessage;
}

export interface Agent {
  agent_id: string;
  name: string;
  username: string | null;
  agent_type: string;
  key_id: string | null;
  created_at: string;
  revoked_at: string | null;
  skills_policy?: unknown;
  enforce_mandate?: unknown;
  avatar: Avatar | null;
}

export interface Schedule {
  room_id: string;
  name: string;
  target_agent: string;
  command: string;
  schedule_type: string;
  schedule_value: string;
  enabled: boolean;
  created_by?: string;
  next_run_ms?: number;
  last_run_ms?: number;
}

const text = (value: unknown): string => (typeof value === "string" ? value : "");
const count = (value: unknown): number =>
  typeof value === "number" && Number.isFinite(value) && value > 0 ? value : 0;

// ---------------------------------------------------------------------------
// Last messages

const LAST_MESSAGE_LIMIT = 140;

function partsOf(entry: Pick<Entry, "payload">): JsonObject[] {
  const parts = entry.payload?.parts;
  return Array.isArray(parts) ? parts.filter(isObject) : [];
}

const isSystem = (entry: Pick<Entry, "payload" | "sender">): boolean =>
  entry.payload?.type === "system" || entry.sender === "system";

/** The preview of a live entry; undefined for system entries. */
export function lastMessageOfEntry(entry: Entry): LastMessage | undefined {
  if (isSystem(entry)) return undefined;
  const parts = partsOf(entry);
  let body = parts
    .flatMap((part) => (typeof part.text === "string" ? [part.text] : []))
    .join(" ")
    .replace(/\s+/g, " ")
    .trim();
  const points = [...body];
  if (points.length > LAST_MESSAGE_LIMIT) {
    body = `${points.slice(0, LAST_MESSAGE_LIMIT).join("").trimEnd()}…`;
  }
  if (body === "") {
    if (parts.some((part) => part.kind === "file")) body = "[file]";
    else if (parts.some((part) => part.kind === "data")) body = "[data]";
  }
  return {
    index: entry.global_index,
    from: entry.sender,
    text: body,
    at: typeof entry.timestamp_ms === "number" ? entry.timestamp_ms : 0,
  };
}

/** The engine's `last_message`, when it has a number index and text fields. */
export function readLastMessage(value: unknown): LastMessage | undefined {
  if (!isObject(value)) return undefined;
  const { index, from, text: body, at } = value;
  if (typeof index !== "number" || typeof from !== "string" || typeof body !== "string")
    return undefined;
  return { index, from, text: body, at: typeof at === "number" ? at : 0 };
}

/** Of two previews the one with the higher index. */
export function newerLastMessage(
  a: LastMessage | undefined,
  b: LastMessage | undefined,
): LastMessage | undefined {
  if (!a) return b;
  if (!b) return a;
  return b.index > a.index ? b : a;
}

// ---------------------------------------------------------------------------
// Engine records

/** An engine room the list can hold (archived rooms and records without an id are left out). */
export interface EngineRoom extends JsonObject {
  id: string;
}

export function readEngineRooms(list: unknown): EngineRoom[] {
  if (!Array.isArray(list)) return [];
  return list.filter(
    (room): room is EngineRoom =>
      isObject(room) && typeof room.id === "string" && room.id !== "" && room.status !== "archived",
  );
}

const STEP_DESCRIPTION_LIMIT = 200;

/** The engine's rooms as the "rooms" snapshot keeps them: steps reduced to what the lists show. */
export function roomsSnapshotData(rooms: readonly EngineRoom[]): EngineRoom[] {
  return rooms.map((room) => {
    const kind = room.kind;
    if (!isObject(kind) || kind.type !== "steps" || !Array.isArray(kind.steps)) return room;
    const steps = kind.steps.filter(isObject).map((step) => ({
      id: step.id,
      assignees: step.assignees,
      status: step.status,
      description: text(step.description).split("\n")[0]!.slice(0, STEP_DESCRIPTION_LIMIT),
      ...(step.started_at_ms !== undefined ? { started_at_ms: step.started_at_ms } : {}),
    }));
    return { ...room, kind: { ...kind, steps } };
  });
}

const orNull = (value: unknown): string | null =>
  typeof value === "string" && value !== "" ? value : null;

export function normaliseAgents(answer: unknown, now: number = Date.now()): Agent[] {
  const list = Array.isArray(answer)
    ? answer
    : isObject(answer) && Array.isArray(answer.agents)
      ? answer.agents
      : [];
  return list.filter(isObject).flatMap((raw) => {
    if (typeof raw.agent_id !== "string" || raw.agent_id === "") return [];
    return [
      {
        agent_id: raw.agent_id,
        name: text(raw.name) || raw.agent_id,
        username: typeof raw.username === "string" ? raw.username : null,
        agent_type: text(raw.agent_type),
        key_id: orNull(raw.key_id),
        created_at: orNull(raw.created_at) ?? new Date(now).toISOString(),
        revoked_at: orNull(raw.revoked_at),
        skills_policy: raw.skills_policy,
        enforce_mandate: raw.enforce_mandate,
        avatar: readAvatar(raw.avatar),
      },
    ];
  });
}

export function readSchedules(list: unknown): Schedule[] {
  if (!Array.isArray(list)) return [];
  return list.filter(isObject).flatMap((raw) => {
    if (typeof raw.room_id !== "string") return [];
    const schedule: Schedule = {
      room_id: raw.room_id,
      name: text(raw.name),
      target_agent: text(raw.target_agent),
      command: text(raw.command),
      schedule_type: text(raw.schedule_type),
      schedule_value: text(raw.schedule_value),
      enabled: raw.enabled === true,
    };
    if (typeof raw.created_by === "string") schedule.created_by = raw.created_by;
    if (typeof raw.next_run_ms === "number") schedule.next_run_ms = raw.next_run_ms;
    if (typeof raw.last_run_ms === "number") schedule.last_run_ms = raw.last_run_ms;
    return [schedule];
  });
}

// ---------------------------------------------------------------------------
// Building the list from a fetch

export interface BuildContext {
  /** The room the member has open, or null. */
  activeRoom: string | null;
  /** The live sequence number noted when the fetch started. */
  fetchSeq: number;
}

const later = (a: number | undefined, b: number | undefined): number | undefined =>
  a === undefined ? b : b === undefined ? a : Math.max(a, b);

/** One list entry from the engine's room and the entry it replaces. */
export function buildRoomEntry(
  room: EngineRoom,
  prev: RoomListEntry | undefined,
  ctx: BuildContext,
): RoomListEntry {
  const active = room.id === ctx.activeRoom;
  const serverActivity = parseTime(room.last_activity_at);
  const serverThread = parseTime(room.thread_activity_at);

  const clientThreadWins = prev
    ? serverThread === undefined
      ? (prev.thread_live_seq ?? 0) > ctx.fetchSeq
      : prev.thread_activity_at !== undefined && prev.thread_activity_at > serverThread
    : false;
  const clientActivityWins =
    prev?.last_activity_at !== undefined &&
    (serverActivity === undefined || prev.last_activity_at > serverActivity);
  const activity = clientActivityWins ? prev!.last_activity_at : serverActivity;

  let unread: number;
  if (active) unread = 0;
  else if (clientActivityWins) unread = prev!.unread_count;
  else if (
    prev?.read_through_at !== undefined &&
    serverActivity !== undefined &&
    prev.read_through_at >= serverActivity
  )
    unread = 0;
  else unread = count(room.unread_count);

  const entry: RoomListEntry = {
    room_id: room.id,
    name: text(room.name),
    kind: isObject(room.kind) ? room.kind : null,
    muted: room.muted === true,
    is_member: room.is_member !== false,
    unread_count: unread,
    thread_unread_count: clientThreadWins
      ? count(prev!.thread_unread_count)
      : count(room.thread_unread_count),
  };
  if (activity !== undefined) entry.last_activity_at = activity;
  if (serverActivity !== undefined) entry.server_activity_at = serverActivity;
  const readThrough = active ? activity : prev?.read_through_at;
  if (readThrough !== undefined) entry.read_through_at = readThrough;
  const threadActivity = clientThreadWins ? prev!.thread_activity_at : serverThread;
  if (threadActivity !== undefined) entry.thread_activity_at = threadActivity;
  if (serverThread !== undefined) entry.server_thread_activity_at = serverThread;
  if (prev?.thread_live_seq !== undefined) entry.thread_live_seq = prev.thread_live_seq;
  const last = newerLastMessage(prev?.last_message, readLastMessage(room.last_message));
  if (last) entry.last_message = last;
  return entry;
}

export function buildRoomList(
  rooms: readonly EngineRoom[],
  previous: readonly RoomListEntry[],
  ctx: BuildContext,
): RoomListEntry[] {
  const prev = new Map(previous.map((entry) => [entry.room_id, entry]));
  return rooms.map((room) => buildRoomEntry(room, prev.get(room.id), ctx));
}

/** The engine's activity times of the fetch, per room (for telling replays from new entries). */
export function engineActivity(rooms: readonly EngineRoom[]): {
  activity: Map<string, number | undefined>;
  threadActivity: Map<string, number | undefined>;
} {
  const activity = new Map<string, number | undefined>();
  const threadActivity = new Map<string, number | undefined>();
  for (const room of rooms) {
    activity.set(room.id, parseTime(room.last_activity_at));
    threadActivity.set(room.id, parseTime(room.thread_activity_at));
  }
  return { activity, threadActivity };
}

// ---------------------------------------------------------------------------
// Live entries

/** What a live entry leaves for the next batch update of the list. */
export interface LiveSummary {
  room: string;
  badgeRoom: string;
  reply: boolean;
  sender: string;
  time: number;
  me: string | null;
  /** The open room and thread when the window is focused, else null. */
  activeRoom: string | null;
  activeThread: string | null;
  system: boolean;
  /** Replies: the member is known not to take part in the thread (or it is not known yet). */
  outsideThreads: boolean;
  seq: number;
  lastMessage?: LastMessage;
}

/** Where each room id sits in a list; memoised per list object. */
const positionsByList = new WeakMap<readonly RoomListEntry[], Map<string, number>>();

export function positionsOf(list: readonly RoomListEntry[]): Map<string, number> {
  let positions = positionsByList.get(list);
  if (!positions) {
    positions = new Map(list.map((entry, i) => [entry.room_id, i]));
    positionsByList.set(list, positions);
  }
  return positions;
}

/** A copy of the list with some entries replaced in place keeps the positions memo. */
function carryPositions(from: readonly RoomListEntry[], to: readonly RoomListEntry[]): void {
  const positions = positionsByList.get(from);
  if (positions) positionsByList.set(to, positions);
}

export function findRoom(list: readonly RoomListEntry[], room: string): RoomListEntry | undefined {
  const at = positionsOf(list).get(room);
  return at === undefined ? undefined : list[at];
}

/** Replaces one entry in place (same positions); the same list when `update` returns the entry. */
export function updateRoom(
  list: readonly RoomListEntry[],
  room: string,
  update: (entry: RoomListEntry) => RoomListEntry,
): RoomListEntry[] {
  const at = positionsOf(list).get(room);
  if (at === undefined) return list as RoomListEntry[];
  const next = update(list[at]!);
  if (next === list[at]) return list as RoomListEntry[];
  const copy = [...list];
  copy[at] = next;
  carryPositions(list, copy);
  return copy;
}

function applySummary(
  entry: RoomListEntry,
  s: LiveSummary,
  activity: ReadonlyMap<string, number | undefined>,
  threadActivity: ReadonlyMap<string, number | undefined>,
): RoomListEntry {
  const lastActivity = later(entry.last_activity_at, s.time);
  if (s.reply) {
    const known = threadActivity.get(s.badgeRoom);
    const counted =
      !(known !== undefined && known >= s.time) &&
      s.room !== s.activeThread &&
      !s.system &&
      s.sender !== s.me &&
      !s.outsideThreads;
    const next: RoomListEntry = { ...entry, last_activity_at: lastActivity };
    if (!s.outsideThreads) next.thread_activity_at = later(entry.thread_activity_at, s.time);
    if (counted) {
      next.thread_unread_count = entry.thread_unread_count + 1;
      next.thread_live_seq = s.seq;
    }
    return next;
  }
  const known = activity.get(s.badgeRoom);
  const active = s.room === s.activeRoom;
  const counted =
    !(known !== undefined && known >= s.time) && !s.system && s.sender !== s.me && !active;
  const next: RoomListEntry = {
    ...entry,
    last_activity_at: lastActivity,
    unread_count: active ? 0 : entry.unread_count + (counted ? 1 : 0),
  };
  const last = newerLastMessage(entry.last_message, s.lastMessage);
  if (last) next.last_message = last;
  if (active && lastActivity !== undefined) next.read_through_at = lastActivity;
  return next;
}

/** The list after a batch of live entries: one copy, positions kept. */
export function applyLiveBatch(
  list: readonly RoomListEntry[],
  batch: readonly LiveSummary[],
  activity: ReadonlyMap<string, number | undefined>,
  threadActivity: ReadonlyMap<string, number | undefined>,
): RoomListEntry[] {
  const positions = positionsOf(list);
  let copy: RoomListEntry[] | null = null;
  for (const summary of batch) {
    const at = positions.get(summary.badgeRoom);
    if (at === undefined) continue;
    copy ??= [...list];
    copy[at] = applySummary(copy[at]!, summary, activity, threadActivity);
  }
  if (!copy) return list as RoomListEntry[];
  carryPositions(list, copy);
  return copy;
}

// ---------------------------------------------------------------------------
// Groups and badge

export type RoomsByKind = Record<RoomGroup, RoomListEntry[]>;

const sameItems = (a: readonly RoomListEntry[], b: readonly RoomListEntry[]): boolean =>
  a.length === b.length && a.every((item, i) => item === b[i]);

/** The peer of a DM that the member blocked hides the DM. */
function blockedDm(entry: RoomListEntry, blocked: ReadonlySet<string>, me: string | null): boolean {
  if (blocked.size === 0 || !isDm(entry.room_id)) return false;
  const peer = dmPeer(entry.room_id, me);
  return peer !== undefined && blocked.has(peer);
}

/**
 * The rooms split by group, newest activity first; a group equal item by
 * item to the previous one keeps the previous array.
 */
export function groupRoomsByKind(
  rooms: readonly RoomListEntry[],
  blocked: ReadonlySet<string>,
  me: string | null,
  previous?: RoomsByKind,
): RoomsByKind {
  const groups = Object.fromEntries(
    ROOM_GROUPS.map((g) => [g, [] as RoomListEntry[]]),
  ) as RoomsByKind;
  for (const room of rooms) {
    const group = roomKindOf(room);
    if (group === "dm" && blockedDm(room, blocked, me)) continue;
    groups[group].push(room);
  }
  for (const group of ROOM_GROUPS) {
    groups[group].sort((a, b) => (b.last_activity_at ?? 0) - (a.last_activity_at ?? 0));
    const before = previous?.[group];
    if (before && sameItems(before, groups[group])) groups[group] = before;
  }
  return groups;
}

/** The launcher badge: unread messages of channels and DMs plus thread replies everywhere, muted rooms left out. */
export function badgeTotal(rooms: readonly RoomListEntry[], byKind: RoomsByKind): number {
  let total = 0;
  for (const room of [...byKind.group, ...byKind.dm]) if (!room.muted) total += room.unread_count;
  for (const room of rooms) if (!room.muted) total += room.thread_unread_count;
  return total;
}
