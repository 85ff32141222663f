// An agent's live status line for the current space, read once per stream
// connection (the stream's `connectedAt`) and then following the stream's
// "agent_status" events; and the room label its text uses.

import { useCallback, useEffect, useMemo, useRef, useSyncExternalStore } from "react";
import { useAuthStateOptional } from "../core/AuthProvider";
import {
  ensureAgentStatus,
  getAgentStatusLine,
  subscribeAgentStatus,
  type AgentStatusLine,
} from "../core/agentStatus";
import { getConnectionStatus, subscribeConnectionStatus } from "../core/connectionStatus";
import {
  EMPTY_DASHBOARD_AGENTS,
  EMPTY_DASHBOARD_ROOMS,
  useDashboardAgentsOptional,
  useDashboardRoomsOptional,
} from "../core/DashboardProvider";
import { roomLabelOf } from "./agentStatusRules";

const connectedAtNow = () => getConnectionStatus().connectedAt;

/** The stream connection's start time, or null while it is not connected. */
export function useConnectedAt(): number | null {
  return useSyncExternalStore(subscribeConnectionStatus, connectedAtNow, connectedAtNow);
}

/** The load key before the stream ever connected: the line is read once meanwhile. */
const NOT_CONNECTED = "not connected";

export function useAgentStatusLine(agentId: string): AgentStatusLine | null {
  const space = useAuthStateOptional()?.space ?? null;
  const connectedAt = useConnectedAt();
  const read = useCallback(() => getAgentStatusLine(space, agentId), [space, agentId]);
  const line = useSyncExternalStore(subscribeAgentStatus, read, read);
  // While the stream is down the last connection's key stands: the line is
  // read again once it is back, not when it drops.
  const lastConnection = useRef<number | null>(null);
  if (connectedAt !== null) lastConnection.current = connectedAt;
  const key = connectedAt ?? lastConnection.current ?? NOT_CONNECTED;
  useEffect(() => {
    if (space && agentId) ensureAgentStatus(space, agentId, key);
  }, [space, agentId, key]);
  return line;
}

/** The label of a room in `agentId`'s status line ("your DM", "#general", ...). */
export function useRoomLabel(agentId: string): (roomId: string) => string {
  const auth = useAuthStateOptional();
  const { agents, currentAgentId } = useDashboardAgentsOptional() ?? EMPTY_DASHBOARD_AGENTS;
  const { rooms } = useDashboardRoomsOptional() ?? EMPTY_DASHBOARD_ROOMS;
  const me = currentAgentId ?? auth?.agentId ?? null;
  return useMemo(() => roomLabelOf({ agentId, me, rooms, agents }), [agentId, me, rooms, agents]);
}
