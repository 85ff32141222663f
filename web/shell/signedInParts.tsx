// The parts the signed-in area is built from, gathered in one module so
// that the route table imports them from here (and tests can stand in for
// them). The command palette is not in this build yet: its stand-in below
// passes its children through and does nothing else, so the tree already
// has its final shape; replacing the stand-in with the real part's export is
// a one-line change here.

import { lazy, type ReactNode } from "react";

export { SSEManagerProvider } from "../core/SSEManagerProvider";
export { DashboardProvider } from "../core/DashboardProvider";
export { ThreadsLoader } from "../core/ThreadsLoader";
export { ensureNotificationPermission } from "../core/notifications";

/** Stands where the command palette's provider goes. */
function PendingCommandPaletteProvider({ children }: { children: ReactNode }) {
  return <>{children}</>;
}

export { PendingCommandPaletteProvider as GlobalCommandPaletteProvider };

/** The frame around every page under "/dashboard", loaded when first needed. */
export const DashboardLayout = lazy(() =>
  import("../dashboard/DashboardLayout").then((m) => ({ default: m.DashboardLayout })),
);
