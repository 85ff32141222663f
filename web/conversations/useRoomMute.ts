// A room's notification mute setting: read when the room changes, toggled
// one request at a time, with the room list updated in place.

import { useCallback, useEffect, useRef, useState } from "react";
import { useAuthState } from "../core/AuthProvider";
import { useDashboardActionsOptional } from "../core/DashboardProvider";
import { logger } from "../core/logger";
import { getRoomNotifications, setRoomMuted } from "../core/roomCalls";

const TAG = "mute";

export interface MuteSetting {
  muted: boolean;
  /** "parent": a thread muted through its channel. */
  source?: string;
}

function readSetting(answer: unknown): MuteSetting | null {
  if (!answer || typeof answer !== "object") return null;
  const { muted, source } = answer as { muted?: unknown; source?: unknown };
  if (typeof muted !== "boolean") return null;
  return typeof source === "string" ? { muted, source } : { muted };
}

export function useRoomMute(roomId: string | null) {
  const { space } = useAuthState();
  const actions = useDashboardActionsOptional();
  const [setting, setSetting] = useState<{ room: string; value: MuteSetting } | null>(null);
  const [busy, setBusy] = useState(false);
  const current = useRef(roomId);
  current.current = roomId;

  useEffect(() => {
    setBusy(false);
    if (!space || !roomId) return;
    let live = true;
    getRoomNotifications(space, roomId, { silent: true }).then(
      (answer) => {
        const value = readSetting(answer);
        if (live && value) setSetting({ room: roomId, value });
      },
      (error: unknown) => {
        if (live) logger.debug(TAG, "notification setting unavailable:", error);
      },
    );
    return () => {
      live = false;
    };
  }, [space, roomId]);

  const shown = setting && setting.room === roomId ? setting.value : null;

  const toggle = useCallback(async () => {
    if (!space || !roomId || !shown || busy) return;
    const room = roomId;
    setBusy(true);
    try {
      const answer = await setRoomMuted(space, room, !shown.muted);
      if (current.current !== room) return;
      const value = readSetting(answer) ?? { muted: !shown.muted };
      setSetting({ room, value });
      actions?.setRoomMutedLocal(room, value.muted);
    } catch (error) {
      logger.warn(TAG, "Failed to change notifications:", error);
    } finally {
      if (current.current === room) setBusy(false);
    }
  }, [space, roomId, shown, busy, actions]);

  return { setting: shown, busy, toggle: () => void toggle() };
}
