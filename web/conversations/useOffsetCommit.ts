// How far the member has read a room: the largest index seen goes to the
// engine 2 s later, and only while the member is looking (the window
// focused and visible, the room's tab in front); otherwise it is held and
// sent the moment they come back.

import { useCallback, useEffect, useMemo, useRef } from "react";
import { useAuthState } from "../core/AuthProvider";
import { isAppFocused, onAppFocus } from "../core/appFocus";
import { logger } from "../core/logger";
import { commitReadOffset } from "../core/roomMessages";
import { useTabActive } from "../dashboard/useAppNavigate";

export const OFFSET_DELAY_MS = 2000;

const TAG = "offset";

interface Commit {
  space: string;
  roomId: string;
  index: number;
}

export type CommitOffset = ((index: number) => void) & { flush: () => void };

export function useOffsetCommit(room: string | null | undefined): CommitOffset {
  const { token, space } = useAuthState();
  const tabActive = useTabActive();
  const current = useRef({ token, space, room, tabActive });
  current.current = { token, space, room, tabActive };
  const pending = useRef<Commit | null>(null);
  const held = useRef<Commit | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);

  const flush = useCallback(() => {
    if (timer.current !== null) clearTimeout(timer.current);
    timer.current = null;
    const commit = pending.current;
    pending.current = null;
    if (!commit) return;
    commitReadOffset(commit.space, commit.roomId, commit.index).catch((error: unknown) =>
      logger.warn(TAG, "Failed to commit offset:", error),
    );
  }, []);

  const commit = useCallback(
    (index: number) => {
      const { token: t, space: s, room: r, tabActive: active } = current.current;
      if (!t || !s || !r || !Number.isFinite(index)) return;
      if (!isAppFocused() || !active) {
        const h = held.current;
        if (!h || h.roomId !== r || h.space !== s || index > h.index)
          held.current = { space: s, roomId: r, index };
        return;
      }
      const p = pending.current;
      if (p && (p.roomId !== r || p.space !== s)) flush();
      const now = pending.current;
      if (!now || index > now.index) pending.current = { space: s, roomId: r, index };
      if (timer.current === null) timer.current = setTimeout(flush, OFFSET_DELAY_MS);
    },
    [flush],
  );

  const release = useCallback(() => {
    const h = held.current;
    const { room: r, space: s } = current.current;
    if (!h || h.roomId !== r || h.space !== s) return;
    held.current = null;
    commit(h.index);
    flush();
  }, [commit, flush]);

  useEffect(() => onAppFocus(release), [release]);

  useEffect(() => {
    if (tabActive) release();
  }, [tabActive, release]);

  // Leaving the room: what was held is dropped, what is pending goes out.
  useEffect(() => {
    if (!room) return;
    return () => {
      held.current = null;
      flush();
    };
  }, [room, flush]);

  return useMemo(() => Object.assign((index: number) => commit(index), { flush }), [commit, flush]);
}
