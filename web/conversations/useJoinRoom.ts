// Joining a room through the dashboard store, with the failure text shown
// while the same room is on screen.

import { useCallback, useEffect, useRef, useState } from "react";
import { useDashboardActionsOptional } from "../core/DashboardProvider";
import { logger } from "../core/logger";
import { roomNoun } from "./roomRules";

export function useJoinRoom(roomId: string | null | undefined, kind: unknown) {
  const actions = useDashboardActionsOptional();
  const [joining, setJoining] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const current = useRef(roomId);
  current.current = roomId;
  useEffect(() => {
    setJoining(false);
    setError(null);
  }, [roomId]);
  const noun = roomNoun(kind);

  const join = useCallback(async () => {
    if (!roomId || joining || !actions) return;
    const room = roomId;
    setJoining(true);
    setError(null);
    let joined = false;
    try {
      joined = await actions.joinRoom(room);
    } catch (e) {
      logger.warn("room", "Failed to join room:", e);
    }
    if (current.current !== room) return;
    if (!joined) setError(`Couldn't join this ${noun}. Try again.`);
    setJoining(false);
  }, [roomId, joining, actions, noun]);

  return { join: () => void join(), joining, error };
}
