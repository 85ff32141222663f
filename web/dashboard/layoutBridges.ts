// How the outside reaches the frame's navigation: the Android wrapper's
// page-global navigate function (with the navigation it may have waiting),
// the room the wrapper is told is open, and the navigator that clicked
// desktop and web notifications use.

import { useEffect, useRef } from "react";
import { logger } from "../core/logger";
import { isAndroid } from "../core/platform";
import { isNotificationRoute } from "./dashboardRoutes";
import { setNotificationNavigator } from "./layoutLinks";
import type { AppNavigate } from "./useAppNavigate";

const TAG = "dashboard-layout";

interface PendingNavigation {
  route?: unknown;
  draft?: unknown;
}

interface AndroidWindow {
  __ovelaNavigate?: (route: unknown, draft: unknown) => void;
  __pendingOvelaNavigation?: PendingNavigation;
  OvelaAndroid?: {
    consumePendingNavigation?: () => unknown;
    setCurrentRoom?: (room: string | null) => unknown;
  };
}

/** The Android wrapper opens rooms through a page-global function and may have one waiting. */
export function useAndroidNavigation(navigate: AppNavigate): void {
  const latest = useRef(navigate);
  latest.current = navigate;
  useEffect(() => {
    if (!isAndroid()) return;
    const page = window as unknown as AndroidWindow;
    const go = (route: unknown, draft: unknown) => {
      if (!isNotificationRoute(route)) {
        logger.warn(TAG, "Ignored Android navigation to an unexpected route");
        return;
      }
      if (typeof draft === "string" && draft !== "")
        latest.current(route as string, { state: { draft } });
      else latest.current(route as string);
    };
    page.__ovelaNavigate = go;
    const bridge = page.OvelaAndroid;
    if (typeof bridge?.consumePendingNavigation === "function") {
      const text = bridge.consumePendingNavigation();
      if (typeof text === "string" && text !== "") {
        try {
          const pending = JSON.parse(text) as PendingNavigation | null;
          if (pending?.route) go(pending.route, pending.draft);
        } catch {
          logger.warn(TAG, "Failed to parse pending navigation");
        }
      }
    }
    const slot = page.__pendingOvelaNavigation;
    if (slot && typeof slot === "object") {
      delete page.__pendingOvelaNavigation;
      go(slot.route, slot.draft);
    }
    return () => {
      delete page.__ovelaNavigate;
    };
  }, []);
}

function tellCurrentRoom(room: string | null): void {
  const bridge = (window as unknown as AndroidWindow).OvelaAndroid;
  if (typeof bridge?.setCurrentRoom !== "function") return;
  try {
    bridge.setCurrentRoom(room);
  } catch (error) {
    logger.warn(TAG, "Failed to tell Android the current room:", error);
  }
}

/** Tells the Android wrapper which room is open (so it holds back its notifications), null on leaving. */
export function useAndroidCurrentRoom(room: string | null): void {
  useEffect(() => {
    if (!room || !isAndroid()) return;
    tellCurrentRoom(room);
    return () => tellCurrentRoom(null);
  }, [room]);
}

/** Clicked desktop and web notifications open their path through the frame while it is mounted. */
export function useNotificationNavigator(navigate: AppNavigate): void {
  const latest = useRef(navigate);
  latest.current = navigate;
  useEffect(() => {
    setNotificationNavigator((path) => latest.current(path));
    return () => setNotificationNavigator(null);
  }, []);
}
