// The state of the space event stream, as a small module-level store that
// components read through useSyncExternalStore and other code through
// getConnectionStatus / subscribeConnectionStatus.

import { clearTtlCaches } from "./ttlCache";

export type ConnectionState = "disconnected" | "connecting" | "connected" | "error";

export interface ConnectionStatusSnapshot {
  status: ConnectionState;
  error: string | null;
  /** When the current connection became "connected" (ms since the epoch), else null. */
  connectedAt: number | null;
}

const INITIAL: ConnectionStatusSnapshot = {
  status: "disconnected",
  error: null,
  connectedAt: null,
};

let snapshot: ConnectionStatusSnapshot = INITIAL;
export type ConnectionStatusListener = (status: ConnectionStatusSnapshot) => void;

const listeners = new Set<ConnectionStatusListener>();

export const ConnectionStatus = {
  getSnapshot(): ConnectionStatusSnapshot {
    return snapshot;
  },
  subscribe(listener: ConnectionStatusListener): () => void {
    listeners.add(listener);
    return () => {
      listeners.delete(listener);
    };
  },
  /**
   * Merges the fields. "connected" keeps an existing `connectedAt` or sets
   * it to now (a fresh connection, which first empties the one-minute
   * request caches); any other status clears it.
   */
  set(patch: Partial<Pick<ConnectionStatusSnapshot, "status" | "error">>): void {
    const status = patch.status ?? snapshot.status;
    const error = patch.error !== undefined ? patch.error : snapshot.error;
    let connectedAt: number | null = null;
    if (status === "connected") {
      if (snapshot.connectedAt === null) {
        clearTtlCaches();
        connectedAt = Date.now();
      } else connectedAt = snapshot.connectedAt;
    }
    if (
      status === snapshot.status &&
      error === snapshot.error &&
      connectedAt === snapshot.connectedAt
    )
      return;
    snapshot = { status, error, connectedAt };
    for (const listener of [...listeners]) listener(snapshot);
  },
  /** Back to "disconnected" without notifying (tests). */
  reset(): void {
    snapshot = INITIAL;
  },
};

export function getConnectionStatus(): ConnectionStatusSnapshot {
  return snapshot;
}

export function subscribeConnectionStatus(listener: ConnectionStatusListener): () => void {
  return ConnectionStatus.subscribe(listener);
}
