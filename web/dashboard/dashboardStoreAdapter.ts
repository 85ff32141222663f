// The frame's window onto the dashboard data store: the room list with its
// unread counts, the members and who is online. Everything the frame reads
// from the store goes through here.
//
// The frame may render before the signed-in root mounts the store's
// provider (and in tests of the frame alone): it then sees empty lists and
// a stream that is not connected instead of failing.

import {
  useDashboardAgentsOptional,
  useDashboardRoomsOptional,
  type DashboardAgents,
  type DashboardRooms,
} from "../core/DashboardProvider";
import { groupRoomsByKind } from "../core/dashboardRules";

export type { DashboardAgents, DashboardRooms } from "../core/DashboardProvider";
export type { Agent, LastMessage, RoomListEntry, RoomsByKind } from "../core/dashboardRules";
export {
  dmPeer,
  isDm,
  isWhatsAppRoom,
  roomBadgeCount,
  roomKindOf,
  roomPath,
} from "../core/roomRecords";

const NO_ROOMS: DashboardRooms = Object.freeze({
  rooms: [],
  roomsByKind: groupRoomsByKind([], new Set(), null),
  schedules: null,
  schedulesError: null,
});

const NO_AGENTS: DashboardAgents = Object.freeze({
  user: null,
  org: null,
  agents: [],
  currentAgentId: null,
  loading: false,
  error: null,
  sseStatus: "disconnected",
  sseError: null,
  onlineAgents: new Set<string>(),
});

export function useDashboardRooms(): DashboardRooms {
  return useDashboardRoomsOptional() ?? NO_ROOMS;
}

export function useDashboardAgents(): DashboardAgents {
  return useDashboardAgentsOptional() ?? NO_AGENTS;
}
