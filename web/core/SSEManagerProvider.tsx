// Mounts the space event stream for the signed-in session and offers its
// subscriptions and connection state to the screens below. The layout keys
// it by the space, so an organisation switch remounts it; a token refresh
// changes the token and so restarts the stream.

import {
  createContext,
  useContext,
  useEffect,
  useMemo,
  useState,
  useSyncExternalStore,
} from "react";
import type { ReactNode } from "react";
import { useAuthState } from "./AuthProvider";
import { ConnectionStatus, type ConnectionState } from "./connectionStatus";
import {
  startSpaceStream,
  subscribeToAgentUpdates,
  subscribeToAllEntries,
  subscribeToMandateUpdates,
  subscribeToPresence,
  subscribeToRoom,
  subscribeToStepsUpdates,
  subscribeToWorkUpdates,
} from "./spaceStream";

export interface SSEManager {
  status: ConnectionState;
  error: string | null;
  /** When this provider instance mounted (ms); subscribe again when it changes. */
  subscriptionEpoch: number;
  subscribeToRoom: typeof subscribeToRoom;
  subscribeToAllEntries: typeof subscribeToAllEntries;
  subscribeToPresence: typeof subscribeToPresence;
  subscribeToMandateUpdates: typeof subscribeToMandateUpdates;
  subscribeToStepsUpdates: typeof subscribeToStepsUpdates;
  subscribeToWorkUpdates: typeof subscribeToWorkUpdates;
  subscribeToAgentUpdates: typeof subscribeToAgentUpdates;
  getConnectedAt: () => number | null;
}

const SSEManagerContext = createContext<SSEManager | null>(null);

const getConnectedAt = () => ConnectionStatus.getSnapshot().connectedAt;

export function SSEManagerProvider({ children }: { children: ReactNode }) {
  const { token, space } = useAuthState();
  const [subscriptionEpoch] = useState(() => Date.now());
  const connection = useSyncExternalStore(
    ConnectionStatus.subscribe,
    ConnectionStatus.getSnapshot,
    ConnectionStatus.getSnapshot,
  );

  useEffect(() => startSpaceStream(token, space), [token, space]);

  const value = useMemo<SSEManager>(
    () => ({
      status: connection.status,
      error: connection.error,
      subscriptionEpoch,
      subscribeToRoom,
      subscribeToAllEntries,
      subscribeToPresence,
      subscribeToMandateUpdates,
      subscribeToStepsUpdates,
      subscribeToWorkUpdates,
      subscribeToAgentUpdates,
      getConnectedAt,
    }),
    [connection.status, connection.error, subscriptionEpoch],
  );

  return <SSEManagerContext.Provider value={value}>{children}</SSEManagerContext.Provider>;
}

export function useSSEManager(): SSEManager {
  const manager = useContext(SSEManagerContext);
  if (!manager) throw new Error("useSSEManager must be used within SSEManagerProvider");
  return manager;
}
