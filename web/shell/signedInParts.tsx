// The parts the signed-in area is built from, gathered in one module so
// that the route table imports them from here (and tests can stand in for
// them). The thread loader and the command palette are not in this build
// yet: their stand-ins below pass their children through and do nothing
// else, so the tree already has its final shape; replacing a stand-in with
// the real part's export is a one-line change here.

import { lazy, type ReactNode } from "react";

export { SSEManagerProvider } from "../core/SSEManagerProvider";
export { DashboardProvider } from "../core/DashboardProvider";
export { ensureNotificationPermission } from "../core/notifications";

/** Stands where the thread loader goes; like it, renders nothing. */
function PendingThreadsLoader() {
  return null;
}

/** Stands where the command palette's provider goes. */
function PendingCommandPaletteProvider({ children }: { children: ReactNode }) {
  return <>{children}</>;
}

export { PendingThreadsLoader as ThreadsLoader };
export { PendingCommandPaletteProvider as GlobalCommandPaletteProvider };

/** The frame around every page under "/dashboard", loaded when first needed. */
export const DashboardLayout = lazy(() =>
  import("../dashboard/DashboardLayout").then((m) => ({ default: m.DashboardLayout })),
);
