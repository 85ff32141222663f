// The frame's links to the areas it sits on: the dashboard data store, the
// organisation role and the command palette. The frame reads them through
// here only; the one stand-in left (the palette's opener) becomes a
// re-export when its area lands.

import { useMemo } from "react";
import { useAuthState } from "../core/AuthProvider";
import type { Agent, RoomListEntry } from "../core/dashboardRules";
import {
  useDashboardActionsOptional,
  useDashboardAgentsOptional,
  useDashboardRoomsOptional,
} from "../core/DashboardProvider";
import type { Org, User } from "../core/sessionKeys";

export { setNotificationNavigator } from "../core/notifications";
export { dmPeer, roomBadgeCount, roomKindOf } from "../core/roomRecords";
export { canManageSpace } from "./orgRoles";
export { useOrgRole } from "./useOrgRole";

export type LayoutAgent = Agent;
export type LayoutRoom = RoomListEntry;

export interface LayoutStore {
  user: User | null;
  org: Org | null;
  agents: readonly Agent[];
  rooms: readonly RoomListEntry[];
  currentAgentId: string | null;
  sseStatus: string;
  sseError: string | null;
  refresh: () => Promise<void>;
  refreshRooms: () => Promise<void>;
}

const NO_AGENTS: readonly Agent[] = Object.freeze([]);
const NO_ROOMS: readonly RoomListEntry[] = Object.freeze([]);
const done = () => Promise.resolve();

/**
 * What the frame reads of the dashboard data store; outside the store's
 * provider, the session's own records and empty lists.
 */
export function useLayoutStore(): LayoutStore {
  const session = useAuthState();
  const agents = useDashboardAgentsOptional();
  const rooms = useDashboardRoomsOptional();
  const actions = useDashboardActionsOptional();
  return useMemo(
    () => ({
      user: agents ? agents.user : session.user,
      org: agents ? agents.org : session.org,
      agents: agents?.agents ?? NO_AGENTS,
      rooms: rooms?.rooms ?? NO_ROOMS,
      currentAgentId: agents ? agents.currentAgentId : session.agentId,
      sseStatus: agents?.sseStatus ?? "disconnected",
      sseError: agents?.sseError ?? null,
      refresh: actions?.refresh ?? done,
      refreshRooms: actions?.refreshRooms ?? done,
    }),
    [agents, rooms, actions, session.user, session.org, session.agentId],
  );
}

/** Owners and admins (the skills area's rule for who may create skill sets). */
export function isOwnerOrAdmin(role: string | null | undefined): boolean {
  return role === "owner" || role === "admin";
}

/** Stand-in for the command palette's opener until the palette lands. */
export function useGlobalPalette(): () => void {
  return noPalette;
}

function noPalette(): void {}
