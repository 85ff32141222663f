// What the administration screens, the profile kit and the Work progress
// read from the dashboard data store: the members of the space, the member's
// own id, the room list, and the two actions they call. The screens read it
// through these hooks only, so the store can be plugged in at one place:
// the signed-in frame provides `StoreBridgeProvider` with the values of
// `useDashboardAgentsOptional`, `useDashboardRoomsOptional` and
// `useDashboardActionsOptional`. Outside a provider the lists are empty.

import { createContext, useContext, type ReactNode } from "react";
import type { AgentUpdate, Avatar } from "../ui/avatarRecords";

/** A member of the space as the store keeps it (person or agent). */
export interface StoreAgent {
  agent_id: string;
  name: string;
  username: string | null;
  agent_type: string;
  revoked_at?: string | null;
  avatar?: Avatar | null;
}

/** A room of the room list, as far as these screens read it. */
export interface StoreRoom {
  room_id: string;
  kind?: unknown;
  is_member?: boolean;
}

export interface StoreBridge {
  agents: readonly StoreAgent[];
  currentAgentId: string | null;
  loading: boolean;
  rooms: readonly StoreRoom[];
  refreshAgents: () => Promise<void>;
  patchAgentLocal: (update: AgentUpdate) => void;
}

const EMPTY: StoreBridge = {
  agents: [],
  currentAgentId: null,
  loading: false,
  rooms: [],
  refreshAgents: async () => {},
  patchAgentLocal: () => {},
};

const StoreBridgeContext = createContext<StoreBridge>(EMPTY);

export function StoreBridgeProvider({
  value,
  children,
}: {
  value: Partial<StoreBridge>;
  children: ReactNode;
}) {
  return (
    <StoreBridgeContext.Provider value={{ ...EMPTY, ...value }}>
      {children}
    </StoreBridgeContext.Provider>
  );
}

export function useStoreBridge(): StoreBridge {
  return useContext(StoreBridgeContext);
}

/** The mention handle: the username, else the agent id. */
export function mentionName(agent: { username?: string | null; agent_id: string }): string {
  return agent.username ? agent.username : agent.agent_id;
}
