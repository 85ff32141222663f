// What the command palette shows and where its choices lead: result kinds,
// room names and subtitles, matching, the per-kind limits, and the terms of
// a message search. Plain functions over the dashboard store's lists.

import type { Agent, RoomListEntry } from "../core/dashboardRules";
import { isObject } from "../core/jsonValues";
import { dmPeer, roomKindOf, roomPath, roomStatusOf, skillSetKindOf } from "../core/roomRecords";
import { DOC_STATUS_LABELS } from "../ui/docStatus";
import { senderName } from "../ui/whatsAppSender";

export const PALETTE_KINDS = [
  "channel",
  "dm",
  "task",
  "doc",
  "skill",
  "skill_set",
  "agent",
  "message",
] as const;

export type PaletteKind = (typeof PALETTE_KINDS)[number];

export const KIND_LABELS: Record<PaletteKind, string> = {
  channel: "Channel",
  dm: "Direct message",
  task: "Task",
  doc: "Doc",
  skill: "Skill",
  skill_set: "Skill set",
  agent: "Agent",
  message: "Message",
};

export const SECTION_TITLES: Record<PaletteKind, string> = {
  channel: "Channels",
  dm: "Direct messages",
  task: "Tasks",
  doc: "Docs",
  skill: "Skills",
  skill_set: "Skill sets",
  agent: "People and agents",
  message: "Messages",
};

export const RECENT_TITLE = "Recent";

export const PER_KIND_LIMIT = 5;
export const RECENT_LIMIT = 5;
export const SEARCH_MIN_CHARS = 3;
export const SEARCH_DELAY_MS = 300;
export const SEARCH_MAX_TERMS = 10;
export const SEARCH_LIMIT = 10;
export const MESSAGE_NAME_CHARS = 60;

const TASK_STATUS_WORDS: Record<string, string> = {
  todo: "To do",
  in_progress: "In progress",
  blocked: "Blocked",
  done: "Done",
  cancelled: "Cancelled",
};

const SKILL_STATUS_WORDS: Record<string, string> = {
  draft: "Draft",
  published: "Published",
  archived: "Archived",
};

const DOC_STATUS_WORDS: Record<string, string> = DOC_STATUS_LABELS;

/** A message hit of the engine's search. */
export interface SearchHit {
  room_id: string;
  global_index: number;
  sender: string;
  text: string;
  sender_kind?: unknown;
  sender_name?: unknown;
}

interface ResultBase {
  kind: PaletteKind;
  id: string;
  name: string;
  subtitle: string;
}

export type PaletteResult = ResultBase &
  (
    | { room: RoomListEntry; agent?: undefined; message?: undefined }
    | { agent: Agent; room?: undefined; message?: undefined }
    | { message: SearchHit; room?: undefined; agent?: undefined }
  );

export interface PaletteSection {
  title: string;
  items: PaletteResult[];
}

export interface PaletteInput {
  query: string;
  rooms: readonly RoomListEntry[];
  agents: readonly Agent[];
  /** The signed-in member's own agent id. */
  me: string | null;
  online: ReadonlySet<string>;
  hits: readonly SearchHit[];
}

/** The palette kind of a room; null for log rooms, which are never shown. */
export function paletteKindOf(room: RoomListEntry): PaletteKind | null {
  const group = roomKindOf(room);
  switch (group) {
    case "dm":
    case "task":
    case "doc":
    case "skill":
    case "skill_set":
      return group;
    case "log":
      return null;
    default:
      return "channel";
  }
}

/** A direct message goes by the other member's name; other rooms by their own. */
export function roomDisplayName(
  room: RoomListEntry,
  me: string | null,
  agents: readonly Agent[],
): string {
  if (roomKindOf(room) === "dm") {
    const peer = dmPeer(room.room_id, me);
    const agent = peer === undefined ? undefined : agents.find((a) => a.agent_id === peer);
    if (agent) return agent.name;
  }
  return room.name;
}

const textOf = (value: unknown): string => (typeof value === "string" ? value : "");

function statusWord(room: RoomListEntry, words: Record<string, string>): string | undefined {
  const status = roomStatusOf(room);
  return typeof status === "string" && Object.hasOwn(words, status) ? words[status] : undefined;
}

function skillRefsOf(set: RoomListEntry): unknown[] {
  const skills = skillSetKindOf(set)?.skills;
  return Array.isArray(skills) ? skills : [];
}

const listsSkill = (set: RoomListEntry, skill: string): boolean =>
  skillRefsOf(set).some((ref) => isObject(ref) && ref.room_id === skill);

function skillSetsPiece(skill: RoomListEntry, rooms: readonly RoomListEntry[]): string | undefined {
  const sets = rooms.filter((r) => roomKindOf(r) === "skill_set" && listsSkill(r, skill.room_id));
  const first = sets[0];
  if (!first) return undefined;
  const more = sets.length - 1;
  const name = first.name || first.room_id;
  return more > 0 ? `in ${name} +${more}` : `in ${name}`;
}

/** The kind's label, then what the kind adds, joined with " · ". */
export function roomSubtitle(
  room: RoomListEntry,
  kind: PaletteKind,
  rooms: readonly RoomListEntry[],
): string {
  const pieces: (string | undefined)[] = [KIND_LABELS[kind]];
  switch (kind) {
    case "skill":
      pieces.push(statusWord(room, SKILL_STATUS_WORDS), skillSetsPiece(room, rooms));
      break;
    case "skill_set": {
      const handle = textOf(skillSetKindOf(room)?.handle);
      if (handle !== "") pieces.push(`@${handle}`);
      const n = skillRefsOf(room).length;
      pieces.push(n === 1 ? "1 skill" : `${n} skills`);
      break;
    }
    case "doc":
      pieces.push(statusWord(room, DOC_STATUS_WORDS));
      break;
    case "task":
      pieces.push(statusWord(room, TASK_STATUS_WORDS));
      break;
    case "channel": {
      const description = textOf(room.kind?.description).trim();
      if (description !== "") pieces.push(description);
      break;
    }
  }
  return pieces.filter((p): p is string => p !== undefined).join(" · ");
}

/** Newest activity first; rooms without a time go last, in their list order. */
function byActivity(rooms: readonly RoomListEntry[]): RoomListEntry[] {
  return rooms
    .map((room, i) => ({ room, i }))
    .sort((a, b) => {
      const ta = a.room.last_activity_at;
      const tb = b.room.last_activity_at;
      if (ta === undefined || tb === undefined) {
        if (ta === tb) return a.i - b.i;
        return ta === undefined ? 1 : -1;
      }
      return tb - ta || a.i - b.i;
    })
    .map((x) => x.room);
}

function roomResult(
  room: RoomListEntry,
  kind: PaletteKind,
  input: PaletteInput,
  name: string,
): PaletteResult {
  return { kind, id: room.room_id, name, subtitle: roomSubtitle(room, kind, input.rooms), room };
}

/** The hit's text cut to its first 60 characters, with "..." when longer. */
export function messageName(text: string): string {
  const chars = Array.from(text);
  return chars.length > MESSAGE_NAME_CHARS
    ? `${chars.slice(0, MESSAGE_NAME_CHARS).join("")}...`
    : text;
}

function messageResult(hit: SearchHit, input: PaletteInput): PaletteResult {
  const agent = input.agents.find((a) => a.agent_id === hit.sender);
  const sender = senderName(hit, agent?.name ?? hit.sender);
  const room = input.rooms.find((r) => r.room_id === hit.room_id);
  const where = room ? roomDisplayName(room, input.me, input.agents) : hit.room_id;
  return {
    kind: "message",
    // Indexes count per room: the room makes the id unique across rooms.
    id: `msg-${hit.room_id}-${hit.global_index}`,
    name: messageName(hit.text),
    subtitle: `${sender} in ${where}`,
    message: hit,
  };
}

/** The palette's sections: recent rooms for an empty query, else matches by kind. */
export function paletteSections(input: PaletteInput): PaletteSection[] {
  const ordered = byActivity(input.rooms);
  if (input.query === "") {
    const recent: PaletteResult[] = [];
    for (const room of ordered) {
      if (recent.length >= RECENT_LIMIT) break;
      const kind = paletteKindOf(room);
      if (kind === null) continue;
      recent.push(roomResult(room, kind, input, roomDisplayName(room, input.me, input.agents)));
    }
    return recent.length > 0 ? [{ title: RECENT_TITLE, items: recent }] : [];
  }

  const needle = input.query.toLowerCase();
  const byKind = new Map<PaletteKind, PaletteResult[]>(PALETTE_KINDS.map((k) => [k, []]));
  for (const room of ordered) {
    const kind = paletteKindOf(room);
    if (kind === null) continue;
    const list = byKind.get(kind)!;
    if (list.length >= PER_KIND_LIMIT) continue;
    const name = roomDisplayName(room, input.me, input.agents);
    if (name.toLowerCase().includes(needle)) list.push(roomResult(room, kind, input, name));
  }
  const people = byKind.get("agent")!;
  for (const agent of input.agents) {
    if (people.length >= PER_KIND_LIMIT) break;
    if (agent.agent_id === input.me || !agent.name.toLowerCase().includes(needle)) continue;
    const who = agent.agent_type === "user" ? "Human" : "Agent";
    const presence = input.online.has(agent.agent_id) ? "Online" : "Offline";
    people.push({
      kind: "agent",
      id: agent.agent_id,
      name: agent.name,
      subtitle: `${who} · ${presence}`,
      agent,
    });
  }
  byKind.get("message")!.push(...input.hits.map((hit) => messageResult(hit, input)));

  return PALETTE_KINDS.flatMap((kind) => {
    const items = byKind.get(kind)!;
    return items.length > 0 ? [{ title: SECTION_TITLES[kind], items }] : [];
  });
}

/** Whether a query is long enough to search message text. */
export const searchesMessages = (query: string): boolean => query.trim().length >= SEARCH_MIN_CHARS;

/** The query's words, at most ten. */
export function searchTerms(query: string): string[] {
  return query
    .split(/\s+/)
    .filter((t) => t !== "")
    .slice(0, SEARCH_MAX_TERMS);
}

/** Where choosing a result leads: a page (with router state), or a direct message to open. */
export type PaletteTarget =
  { path: string; state?: { targetMessageIndex: number } } | { dmWith: string };

export function paletteTarget(result: PaletteResult): PaletteTarget {
  if (result.room) return { path: roomPath(result.room) };
  if (result.agent) return { dmWith: result.agent.agent_id };
  const hit = result.message;
  return {
    path: roomRoute(hit.room_id),
    state: { targetMessageIndex: hit.global_index },
  };
}

/** A room's conversation page. */
export const roomRoute = (room: string): string => `/dashboard/rooms/${encodeURIComponent(room)}`;

/** The result at `index` of the flattened sections. */
export const flatResults = (sections: readonly PaletteSection[]): PaletteResult[] =>
  sections.flatMap((s) => s.items);
