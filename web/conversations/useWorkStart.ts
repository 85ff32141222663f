// The Start band of a queued Work: who sees it, and starting the Work once.

import { useCallback, useEffect, useRef, useState } from "react";
import { ApiError } from "../core/apiError";
import { logger } from "../core/logger";
import { isWorkQueued } from "../home/workRules";
import { startWork } from "../home/workSteps";
import { useToast } from "../ui/ToastProvider";

export interface WorkStartOptions {
  space: string | null | undefined;
  room: string;
  /** The Work's kind: the room list's when it is a Work, else the details'. */
  kind: Record<string, unknown> | null | undefined;
  me: string;
  orgRole: string | null;
  refreshRooms: () => unknown;
}

/** Whether the band shows: a queued Work, to its owner and the organisation's owners and admins. */
export function showsStartBand(
  kind: Record<string, unknown> | null | undefined,
  me: string,
  orgRole: string | null,
): boolean {
  if (!kind || kind.type !== "steps" || !isWorkQueued(kind)) return false;
  return (me !== "" && kind.owner === me) || orgRole === "owner" || orgRole === "admin";
}

export function useWorkStart({ space, room, kind, me, orgRole, refreshRooms }: WorkStartOptions) {
  const { showToast } = useToast();
  const [startedIn, setStartedIn] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const roomRef = useRef(room);
  roomRef.current = room;
  const latestRefresh = useRef(refreshRooms);
  latestRefresh.current = refreshRooms;
  useEffect(() => setBusy(false), [room]);

  const start = useCallback(async () => {
    if (!space || !room || busy) return;
    const r = room;
    setBusy(true);
    try {
      await startWork(space, r, { silent: true });
      if (roomRef.current === r) setStartedIn(r);
    } catch (error) {
      if (roomRef.current !== r) return;
      if (error instanceof ApiError && error.status === 409) setStartedIn(r);
      else if (error instanceof ApiError && error.status === 403)
        showToast("Only the Work’s owner or a space admin can start it", "error");
      else {
        logger.warn("room", "Failed to start the Work:", error);
        const message = error instanceof Error ? error.message : "";
        showToast(
          message && !/^Error \d+$/.test(message) ? message : "Could not start the Work",
          "error",
        );
      }
    } finally {
      if (roomRef.current === r) setBusy(false);
      void latestRefresh.current();
    }
  }, [space, room, busy, showToast]);

  return {
    startShown: startedIn !== room && showsStartBand(kind, me, orgRole),
    starting: busy,
    start: () => void start(),
  };
}
