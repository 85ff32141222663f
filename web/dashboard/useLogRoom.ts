// The space's log room, looked up once per space and shared by every caller
// (the account menu and the Logs page) for the page's lifetime. A failed
// lookup reads as none and is forgotten, so a later caller asks again.

import { useEffect, useSyncExternalStore } from "react";
import { logger } from "../core/logger";
import { findLogRoom, type LogRoom } from "./logsApi";

const lookups = new Map<string, Promise<LogRoom | null>>();
/** Settled lookups: the room, or null for none (or a failed lookup). */
const settled = new Map<string, LogRoom | null>();
const listeners = new Set<() => void>();

function announce(): void {
  for (const listener of [...listeners]) listener();
}

/** Starts the space's lookup unless one is cached; answers it. */
export function ensureLogRoom(space: string): Promise<LogRoom | null> {
  const cached = lookups.get(space);
  if (cached) return cached;
  const lookup = findLogRoom(space).then(
    (room) => {
      if (lookups.get(space) === lookup) {
        settled.set(space, room);
        announce();
      }
      return room;
    },
    (error: unknown) => {
      logger.warn(
        "logs",
        "log room lookup failed:",
        error instanceof Error ? error.message : error,
      );
      if (lookups.get(space) === lookup) {
        lookups.delete(space);
        settled.set(space, null);
        announce();
      }
      return null;
    },
  );
  lookups.set(space, lookup);
  return lookup;
}

function subscribe(listener: () => void): () => void {
  listeners.add(listener);
  return () => void listeners.delete(listener);
}

/**
 * The space's log room: the room, null when there is none (or no space),
 * undefined while it is being looked up.
 */
export function useLogRoom(space: string | null | undefined): LogRoom | null | undefined {
  const room = useSyncExternalStore(subscribe, () =>
    space ? (settled.has(space) ? settled.get(space) : undefined) : null,
  );
  useEffect(() => {
    if (space) void ensureLogRoom(space);
  }, [space]);
  return room;
}

/** Forgets every lookup (tests). */
export function resetLogRooms(): void {
  lookups.clear();
  settled.clear();
  announce();
}
