// The parts the signed-in area is built from, gathered in one module so
// that the route table imports them from here (and tests can stand in for
// them). Parts not in this build yet are stand-ins below: each passes its
// children through and does nothing else, so the tree already has its final
// shape; replacing a stand-in with the real part's export is a one-line
// change here.

import { lazy, type ReactNode } from "react";
import { isPermissionGranted } from "../core/desktopNotifications";
import type { Org, User } from "../core/sessionKeys";

/** Stands where the space stream's provider goes. */
function PendingStreamProvider({ children }: { children: ReactNode }) {
  return <>{children}</>;
}

export interface PendingDashboardProviderProps {
  user: User | null;
  org: Org | null;
  children: ReactNode;
}

/** Stands where the dashboard store's provider goes (given the session's user and organisation). */
function PendingDashboardProvider({ children }: PendingDashboardProviderProps) {
  return <>{children}</>;
}

/** Stands where the thread loader goes; like it, renders nothing. */
function PendingThreadsLoader() {
  return null;
}

/** Stands where the command palette's provider goes. */
function PendingCommandPaletteProvider({ children }: { children: ReactNode }) {
  return <>{children}</>;
}

/** Until the notification store is in, reports the current permission without asking. */
function pendingNotificationPermission(): Promise<boolean> {
  return isPermissionGranted();
}

export { PendingStreamProvider as SSEManagerProvider };
export { PendingDashboardProvider as DashboardProvider };
export { PendingThreadsLoader as ThreadsLoader };
export { PendingCommandPaletteProvider as GlobalCommandPaletteProvider };
export { pendingNotificationPermission as ensureNotificationPermission };

/** The frame around every page under "/dashboard", loaded when first needed. */
export const DashboardLayout = lazy(() =>
  import("./DashboardPlaceholder").then((m) => ({ default: m.DashboardPlaceholder })),
);
