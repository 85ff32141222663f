// The frame's links to the areas it sits on: the dashboard data store, the
// organisation role and the command palette. The frame reads them through
// here only.

import { useMemo } from "react";
import { useAuthState } from "../core/AuthProvider";
import type { Agent, RoomListEntry } from "../core/dashboardRules";
import {
  EMPTY_DASHBOARD_ACTIONS,
  EMPTY_DASHBOARD_AGENTS,
  EMPTY_DASHBOARD_ROOMS,
  useDashboardActionsOptional,
  useDashboardAgentsOptional,
  useDashboardRoomsOptional,
} from "../core/DashboardProvider";
import type { Org, User } from "../core/sessionKeys";

export { setNotificationNavigator } from "../core/notifications";
export { dmPeer, roomBadgeCount, roomKindOf } from "../core/roomRecords";
export { canManageSpace } from "./orgRoles";
export { useOrgRole } from "./useOrgRole";
export { useGlobalPalette } from "../shell/GlobalCommandPaletteProvider";
export { isOwnerOrAdmin } from "../skills/skillSetRules";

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

/**
 * What the frame reads of the dashboard data store; outside the store's
 * provider, the session's own records and empty lists.
 */
export function useLayoutStore(): LayoutStore {
  const session = useAuthState();
  const store = useDashboardAgentsOptional();
  const agents = store ?? EMPTY_DASHBOARD_AGENTS;
  const rooms = useDashboardRoomsOptional() ?? EMPTY_DASHBOARD_ROOMS;
  const actions = useDashboardActionsOptional() ?? EMPTY_DASHBOARD_ACTIONS;
  return useMemo(
    () => ({
      user: store ? store.user : session.user,
      org: store ? store.org : session.org,
      agents: agents.agents,
      rooms: rooms.rooms,
      currentAgentId: store ? store.currentAgentId : session.agentId,
      sseStatus: agents.sseStatus,
      sseError: agents.sseError,
      refresh: actions.refresh,
      refreshRooms: actions.refreshRooms,
    }),
    [store, agents, rooms, actions, session.user, session.org, session.agentId],
  );
}
