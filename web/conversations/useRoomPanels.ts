// The room screen's side panels: the room details, the Work steps and (owned
// by the thread hook) the open thread, which of them exclude which, and in
// overlay mode the one history entry that lets the browser's back close them.

import { useCallback, useEffect, useRef, useState } from "react";
import { canGoBack, type AppNavigate } from "../dashboard/useAppNavigate";

export interface RoomPanelsOptions {
  room: string;
  /** Panels cover the room (phones, narrow windows). */
  overlay: boolean;
  /** The room's tab is the one in front. */
  tabActive: boolean;
  threadOpen: boolean;
  closeThread: () => void;
  navigate: AppNavigate;
}

export interface RoomPanels {
  /** The details panel is open. */
  info: boolean;
  setInfo: (open: boolean) => void;
  toggleInfo: () => void;
  /** The room whose Work steps are shown, or null. */
  steps: string | null;
  setSteps: (room: string | null) => void;
  /** Opens the steps panel (for this room when no id is given); closes the thread and the details. */
  openSteps: (room?: string) => void;
  /** The back button: closes the top panel in overlay mode, else leaves the room. */
  back: () => void;
}

interface PanelHistoryState {
  idx?: unknown;
  panel?: boolean;
}

function pushPanelEntry(): void {
  const now = (window.history.state ?? {}) as PanelHistoryState;
  const idx = typeof now.idx === "number" ? now.idx + 1 : now.idx;
  window.history.pushState({ ...now, idx, panel: true }, "");
}

/** The panels group of the room's view model, without the details' actions. */
export function useRoomPanels({
  room,
  overlay,
  tabActive,
  threadOpen,
  closeThread,
  navigate,
}: RoomPanelsOptions): RoomPanels {
  const [info, setInfoState] = useState(false);
  const [steps, setStepsState] = useState<string | null>(null);

  // Every room starts without the steps panel.
  useEffect(() => setStepsState(null), [room]);

  const setSteps = useCallback((next: string | null) => {
    setStepsState(next);
    if (next !== null) setInfoState(false);
  }, []);
  const setInfo = useCallback((open: boolean) => {
    setInfoState(open);
    if (open) setStepsState(null);
  }, []);
  const toggleInfo = useCallback(() => {
    setInfoState((open) => {
      if (!open) setStepsState(null);
      return !open;
    });
  }, []);
  const latestThread = useRef({ threadOpen, closeThread });
  latestThread.current = { threadOpen, closeThread };
  const openSteps = useCallback(
    (target?: string) => {
      latestThread.current.closeThread();
      setInfoState(false);
      setStepsState(target ?? room);
    },
    [room],
  );

  const latestSteps = useRef(steps);
  latestSteps.current = steps;
  /** Closes the topmost panel: the thread, then the steps, then the details. */
  const closeTop = useCallback(() => {
    if (latestThread.current.threadOpen) latestThread.current.closeThread();
    else if (latestSteps.current !== null) setStepsState(null);
    else setInfoState(false);
  }, []);

  // Overlay history: one pushed entry while any panel is open.
  const anyOpen = threadOpen || steps !== null || info;
  const historyOn = overlay && tabActive;
  const pushed = useRef(false);
  const ignoredPops = useRef(0);
  const pushedRoom = useRef(room);
  // Raised by each back that took the entry, so a panel still open pushes anew.
  const [pops, setPops] = useState(0);

  useEffect(() => {
    // An entry pushed in another room belongs to that room's history now.
    if (pushedRoom.current !== room) {
      pushed.current = false;
      pushedRoom.current = room;
    }
  }, [room]);

  useEffect(() => {
    if (!historyOn) return;
    if (anyOpen && !pushed.current) {
      pushPanelEntry();
      pushed.current = true;
      pushedRoom.current = room;
    } else if (!anyOpen && pushed.current) {
      pushed.current = false;
      ignoredPops.current += 1;
      window.history.back();
    }
  }, [historyOn, anyOpen, room, pops]);

  useEffect(() => {
    if (!historyOn) return;
    const onPop = () => {
      if (ignoredPops.current > 0) {
        ignoredPops.current -= 1;
        return;
      }
      if (!pushed.current) return;
      pushed.current = false;
      closeTop();
      setPops((n) => n + 1);
    };
    window.addEventListener("popstate", onPop);
    return () => window.removeEventListener("popstate", onPop);
  }, [historyOn, closeTop]);

  // Leaving overlay mode gives the pushed entry back.
  useEffect(() => {
    if (overlay || !pushed.current) return;
    pushed.current = false;
    ignoredPops.current += 1;
    window.history.back();
  }, [overlay]);

  const back = useCallback(() => {
    if (overlay && (latestThread.current.threadOpen || latestSteps.current !== null || info)) {
      closeTop();
      return;
    }
    if (canGoBack()) navigate(-1);
    else navigate("/dashboard", { replace: true });
  }, [overlay, info, closeTop, navigate]);

  return { info, setInfo, toggleInfo, steps, setSteps, openSteps, back };
}
