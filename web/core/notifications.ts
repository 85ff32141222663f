// Desktop notifications for mentions, through the desktop shell's
// notifications or the browser's. A notification that comes less than
// 1.5 s after the previous one waits until the 1.5 s are over; of several
// waiting only the latest is shown, with the number it replaced
// ("… (+2 more)"). Each shown notification plays the sound once.

import { PRODUCT_NAME } from "./buildSettings";
import {
  isPermissionGranted,
  onNotificationAction,
  requestPermission,
  resourcePath,
  sendNotification,
} from "./desktopNotifications";
import { logger } from "./logger";
import { notificationBody } from "./notificationRules";
import { isDesktopShell } from "./platform";

export { shouldNotify, type NotifyFacts } from "./notificationRules";

/** A mention to show: who wrote, where (absent in a direct message) and the path that opens it. */
export interface MentionNotification {
  sender: string;
  roomName?: string;
  path: string;
}

export const MERGE_WINDOW_MS = 1500;
export const NOTIFICATION_SOUND = "/notif.mp3";
const SOUND_VOLUME = 0.5;
const DESKTOP_ICON = "ovela-icon.png";
const WEB_ICON = "/ovela-icon.png";

let lastShownAt = 0;
let lastPath: string | null = null;
let deferred: { request: MentionNotification; more: number } | null = null;
let deferTimer: ReturnType<typeof setTimeout> | null = null;
let navigate: ((path: string) => void) | null = null;
let sound: HTMLAudioElement | null = null;
let clickListener: Promise<unknown> | null = null;

export async function isNotificationPermitted(): Promise<boolean> {
  try {
    return await isPermissionGranted();
  } catch {
    return false;
  }
}

export async function askNotificationPermission(): Promise<NotificationPermission> {
  try {
    return await requestPermission();
  } catch {
    return "denied";
  }
}

/** Permitted already, or asks once and answers whether the member granted it. */
export async function ensureNotificationPermission(): Promise<boolean> {
  if (await isNotificationPermitted()) return true;
  return (await askNotificationPermission()) === "granted";
}

/** The frame's navigator, used when a notification is clicked (null when the frame unmounts). */
export function setNotificationNavigator(fn: ((path: string) => void) | null): void {
  navigate = fn;
}

function openPath(path: string | null): void {
  try {
    globalThis.focus?.();
  } catch {
    // A window that cannot take focus still opens the room.
  }
  if (path && navigate) navigate(path);
}

function playSound(): void {
  try {
    if (!sound) {
      sound = new Audio(NOTIFICATION_SOUND);
      sound.volume = SOUND_VOLUME;
    }
    sound.currentTime = 0;
    void sound.play()?.catch(() => {});
  } catch {
    // No sound is no failure.
  }
}

async function showNow(request: MentionNotification, more: number): Promise<void> {
  lastShownAt = Date.now();
  lastPath = request.path;
  playSound();
  const title = PRODUCT_NAME;
  const body = notificationBody(request.sender, request.roomName, more);
  try {
    if (isDesktopShell()) {
      clickListener ??= onNotificationAction(() => openPath(lastPath)).catch((error: unknown) => {
        logger.warn("notifications", "Notification clicks not followed:", error);
      });
      try {
        const icon = await resourcePath(DESKTOP_ICON);
        await sendNotification({ title, body, icon });
      } catch {
        await sendNotification({ title, body });
      }
      return;
    }
    const shown = await sendNotification({ title, body, icon: WEB_ICON });
    if (shown && typeof shown === "object") {
      shown.onclick = () => {
        shown.close();
        openPath(request.path);
      };
    }
  } catch (error) {
    logger.warn("notifications", "Notification not shown:", error);
  }
}

/** Shows a mention notification now, or holds it while the previous one is under 1.5 s old. */
export async function showDesktopNotification(request: MentionNotification): Promise<void> {
  if (!(await isNotificationPermitted())) return;
  const since = Date.now() - lastShownAt;
  if (since < MERGE_WINDOW_MS) {
    deferred = { request, more: deferred ? deferred.more + 1 : 0 };
    deferTimer ??= setTimeout(() => {
      deferTimer = null;
      const held = deferred;
      deferred = null;
      if (held) void showNow(held.request, held.more);
    }, MERGE_WINDOW_MS - since);
    return;
  }
  await showNow(request, 0);
}

/** Forgets held notifications, the last one shown and the navigator (tests). */
export function resetNotifications(): void {
  if (deferTimer) clearTimeout(deferTimer);
  deferTimer = null;
  deferred = null;
  lastShownAt = 0;
  lastPath = null;
  navigate = null;
  sound = null;
  clickListener = null;
}
