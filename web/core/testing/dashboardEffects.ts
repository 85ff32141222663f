// Dashboard store services that do nothing, for tests and the ingest
// benchmark: no notifications, focused, nobody blocked.

import type { DashboardEffects } from "../dashboardStore";

export function quietDashboardEffects(overrides: Partial<DashboardEffects> = {}): DashboardEffects {
  return {
    shouldNotify: () => false,
    showDesktopNotification: () => {},
    isAppFocused: () => true,
    applyBadgeCount: () => {},
    isAgentBlocked: () => false,
    waitForBlocksLoaded: async () => true,
    notifyRoomJoined: () => {},
    ...overrides,
  };
}
