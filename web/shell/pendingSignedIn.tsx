// Stand-ins for the signed-in area's parts that are not in this build yet:
// the space stream, the dashboard store, the thread loader and the command
// palette. Each passes its children through and does nothing else, so the
// signed-in tree already has its final shape; replacing an import in App.tsx
// puts the real part in its place.

import type { ReactNode } from "react";
import { isPermissionGranted } from "../core/desktopNotifications";
import type { Org, User } from "../core/sessionKeys";

/** Stands where the space stream's provider goes. */
export function PendingStreamProvider({ children }: { children: ReactNode }) {
  return <>{children}</>;
}

export interface PendingDashboardProviderProps {
  user: User | null;
  org: Org | null;
  children: ReactNode;
}

/** Stands where the dashboard store's provider goes (given the session's user and organisation). */
export function PendingDashboardProvider({ children }: PendingDashboardProviderProps) {
  return <>{children}</>;
}

/** Stands where the thread loader goes; like it, renders nothing. */
export function PendingThreadsLoader() {
  return null;
}

/** Stands where the command palette's provider goes. */
export function PendingCommandPaletteProvider({ children }: { children: ReactNode }) {
  return <>{children}</>;
}

/** Until the notification store is in, reports the current permission without asking. */
export function pendingNotificationPermission(): Promise<boolean> {
  return isPermissionGranted();
}
