// The frame's window onto the dashboard data store: the room list with its
// unread counts, the members and who is online. Everything the frame reads
// from the store goes through here, so the frame has one place that knows
// where the store lives.
//
// The store's provider and hooks have not landed yet: until they do, the two
// hooks below answer empty lists, and become re-exports of the store's own.

import type { Agent, RoomListEntry } from "../core/dashboardRules";
import type { RoomsByKind } from "../core/dashboardRules";

export type { Agent, LastMessage, RoomListEntry, RoomsByKind } from "../core/dashboardRules";
export {
  dmPeer,
  isDm,
  isWhatsAppRoom,
  roomBadgeCount,
  roomKindOf,
  roomPath,
} from "../core/roomRecords";

export interface DashboardRooms {
  rooms: RoomListEntry[];
  roomsByKind: Partial<RoomsByKind>;
}

export interface DashboardAgents {
  agents: Agent[];
  currentAgentId: string | null;
  onlineAgents: ReadonlySet<string>;
  sseStatus: string;
  sseError: string | null;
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
