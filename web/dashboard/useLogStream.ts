// The lines of a log room as the page shows them: one follower per space and
// room, read through useSyncExternalStore, ended when either changes or the
// page goes.

import { useCallback, useEffect, useState, useSyncExternalStore } from "react";
import { useAuthStateOptional } from "../core/AuthProvider";
import { IDLE_LOG_STATE, LogFollower, type LogStreamState } from "./logFollower";

export interface LogStream extends LogStreamState {
  loadOlder: () => void;
}

const noSubscription = () => () => {};
const LOOKING_UP: LogStreamState = { ...IDLE_LOG_STATE, loading: true };

/**
 * Follows the room of `space`; `room` is null without a room and undefined
 * while the room is still being looked up (which reads as loading).
 */
export function useLogStream(
  space: string | null | undefined,
  room: string | null | undefined,
): LogStream {
  const token = useAuthStateOptional()?.token ?? null;
  const [follower, setFollower] = useState<LogFollower | null>(null);
  useEffect(() => {
    if (!space || !room) return;
    const next = new LogFollower(space, room);
    setFollower(next);
    return () => {
      next.dispose();
      setFollower((current) => (current === next ? null : current));
    };
  }, [space, room]);
  useEffect(() => {
    follower?.tokenChanged(token);
  }, [follower, token]);

  const current = follower && follower.space === space && follower.room === room ? follower : null;
  const state = useSyncExternalStore(
    current?.subscribe ?? noSubscription,
    current?.getSnapshot ?? (() => (space && room === undefined ? LOOKING_UP : IDLE_LOG_STATE)),
  );
  const loadOlder = useCallback(() => void current?.loadOlder(), [current]);
  const waiting = !current && !!space && !!room;
  return {
    ...(waiting ? { ...IDLE_LOG_STATE, loading: true, live: "connecting" as const } : state),
    loadOlder,
  };
}
