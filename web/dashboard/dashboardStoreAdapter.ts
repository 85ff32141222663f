// The frame's window onto the dashboard data store: the room list with its
// unread counts, the members and who is online. Everything the frame reads
// from the store goes through here, so the frame has one place that knows
// where the store lives.
//
// Until the store module lands this file holds its record functions and
// empty hooks; the hooks then become re-exports of the store's own.

import type { Avatar } from "../ui/avatarRecords";

export interface LastMessage {
  index: number;
  from: string;
  text: string;
  at: number;
}

export interface RoomKind {
  type?: string;
  channel?: string;
  [field: string]: unknown;
}

/** One room of the signed-in room list. */
export interface RoomListEntry {
  room_id: string;
  name?: string | null;
  kind?: RoomKind | null;
  muted: boolean;
  is_member: boolean;
  unread_count: number;
  thread_unread_count: number;
  last_activity_at?: number;
  last_message?: LastMessage | null;
  [field: string]: unknown;
}

/** A member of the space, person ("user") or agent ("bot"). */
export interface Agent {
  agent_id: string;
  name: string;
  username: string | null;
  agent_type: string;
  revoked_at: string | null;
  avatar: Avatar | null;
  [field: string]: unknown;
}

export interface DashboardRooms {
  rooms: RoomListEntry[];
  roomsByKind: Record<string, RoomListEntry[]>;
}

export interface DashboardAgents {
  agents: Agent[];
  currentAgentId: string | null;
  onlineAgents: ReadonlySet<string>;
  sseStatus: string;
  sseError: string | null;
}

export function isDm(roomId: string): boolean {
  return roomId.startsWith("dm.");
}

export function dmPeer(roomId: string, myId: string | null | undefined): string | undefined {
  return roomId.split(".").find((piece) => piece !== "dm" && piece !== myId);
}

const KINDS = new Set(["task", "skill", "skill_set", "doc", "log", "steps"]);

export function roomKindOf(room: Pick<RoomListEntry, "room_id" | "kind">): string {
  if (isDm(room.room_id)) return "dm";
  const type = room.kind?.type;
  return typeof type === "string" && KINDS.has(type) ? type : "group";
}

export function isWhatsAppRoom(room: Pick<RoomListEntry, "kind">): boolean {
  return room.kind?.channel === "whatsapp";
}

export function roomPath(room: Pick<RoomListEntry, "room_id" | "kind">): string {
  const id = encodeURIComponent(room.room_id);
  switch (roomKindOf(room)) {
    case "skill":
      return `/dashboard/skills/${id}`;
    case "skill_set":
      return `/dashboard/skill-sets/${id}`;
    case "doc":
      return `/dashboard/documents/${id}`;
    case "log":
      return "/dashboard/logs";
    default:
      return `/dashboard/rooms/${id}`;
  }
}

export function roomBadgeCount(
  room: Pick<RoomListEntry, "muted" | "unread_count" | "thread_unread_count">,
): number {
  if (room.muted) return 0;
  return (room.unread_count || 0) + (room.thread_unread_count || 0);
}

const NO_ROOMS: DashboardRooms = Object.freeze({ rooms: [], roomsByKind: {} }) as DashboardRooms;
const NO_AGENTS: DashboardAgents = Object.freeze({
  agents: [],
  currentAgentId: null,
  onlineAgents: new Set<string>(),
  sseStatus: "disconnected",
  sseError: null,
}) as DashboardAgents;

export function useDashboardRooms(): DashboardRooms {
  return NO_ROOMS;
}

export function useDashboardAgents(): DashboardAgents {
  return NO_AGENTS;
}
