// Joining a document's room from its page or its discussion.

import { useCallback, useEffect, useRef, useState } from "react";
import { useDashboardActions } from "../core/DashboardProvider";

export function useDocJoin(room: string) {
  const { joinRoom } = useDashboardActions();
  const [joining, setJoining] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const shown = useRef(room);
  shown.current = room;
  useEffect(() => {
    setJoining(false);
    setError(null);
  }, [room]);

  const join = useCallback(async () => {
    if (!room || joining) return;
    setJoining(true);
    setError(null);
    const ok = await joinRoom(room);
    if (shown.current !== room) return;
    setJoining(false);
    if (!ok) setError("Couldn't join this doc. Try again.");
  }, [room, joining, joinRoom]);

  return { join, joining, error };
}
