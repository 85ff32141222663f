// The parts the signed-in area is built from, gathered in one module so
// that the route table imports them from here (and tests can stand in for
// them).

import { lazy } from "react";

export { SSEManagerProvider } from "../core/SSEManagerProvider";
export { DashboardProvider } from "../core/DashboardProvider";
export { ThreadsLoader } from "../core/ThreadsLoader";
export { ensureNotificationPermission } from "../core/notifications";
export { GlobalCommandPaletteProvider } from "./GlobalCommandPaletteProvider";

/** The frame around every page under "/dashboard", loaded when first needed. */
export const DashboardLayout = lazy(() =>
  import("../dashboard/DashboardLayout").then((m) => ({ default: m.DashboardLayout })),
);
