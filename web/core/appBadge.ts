// The unread total in the window title and on the launcher badge (the
// desktop shell's badge command, or the browser's app badge).

import { setBadgeCount } from "./desktopWindow";
import { logger } from "./logger";
import { titleWithCount } from "./notificationRules";

export function applyBadgeCount(count: number): void {
  const fail = (error: unknown) => logger.debug("badge", "App badge not set:", error);
  try {
    if (typeof document !== "undefined") document.title = titleWithCount(document.title, count);
    setBadgeCount(count).catch(fail);
  } catch (error) {
    fail(error);
  }
}
