// A signal for rooms the member just joined: the room calls announce a
// successful join, and screens showing that room react to it.

import { useEffect, useRef } from "react";
import { logger } from "./logger";

const listeners = new Set<(roomId: string) => void>();

/** Tells every listener that the member joined `roomId`. */
export function notifyRoomJoined(roomId: string): void {
  for (const listener of [...listeners]) {
    try {
      listener(roomId);
    } catch (error) {
      logger.error("room", "Error in room joined listener:", error);
    }
  }
}

export function subscribeRoomJoined(listener: (roomId: string) => void): () => void {
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
  };
}

/** Calls the latest `callback` whenever the member joins `roomId`. */
export function useRoomJoined(
  roomId: string | null | undefined,
  callback: (roomId: string) => void,
): void {
  const latest = useRef(callback);
  latest.current = callback;
  useEffect(() => {
    if (!roomId) return undefined;
    return subscribeRoomJoined((joined) => {
      if (joined === roomId) latest.current(joined);
    });
  }, [roomId]);
}
