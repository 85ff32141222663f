// Typed calls to the desktop shell's notifications. In the web build the
// browser's notifications stand in, where the browser has them.

import { hasNativeShell, invoke, listen, type UnlistenFn } from "./nativeShell";

export interface NotificationRequest {
  title: string;
  body?: string;
  /** A file path on the desktop, an address in the web build. */
  icon?: string;
}

/** A click on a notification sent from this page. */
export interface NotificationAction {
  id: number;
  action: string;
}

export const NOTIFICATION_ACTION_EVENT = "notification://action";

function browserNotifications(): typeof Notification | undefined {
  return typeof globalThis.Notification === "function" ? globalThis.Notification : undefined;
}

export async function isPermissionGranted(): Promise<boolean> {
  if (hasNativeShell()) return invoke<boolean>("plugin:notification|is_permission_granted");
  return browserNotifications()?.permission === "granted";
}

/** Asks for permission; answers "granted", "denied" or "default". */
export async function requestPermission(): Promise<NotificationPermission> {
  if (hasNativeShell()) {
    return invoke<NotificationPermission>("plugin:notification|request_permission");
  }
  const browser = browserNotifications();
  return browser ? browser.requestPermission() : "denied";
}

/**
 * Shows a notification. On the desktop the answer is its id (see
 * `onNotificationAction`); in the web build, the browser's notification.
 */
export async function sendNotification(
  request: NotificationRequest,
): Promise<number | Notification | undefined> {
  if (hasNativeShell()) return invoke<number>("plugin:notification|notify", { options: request });
  const browser = browserNotifications();
  if (!browser) return undefined;
  const options: NotificationOptions = {};
  if (request.body !== undefined) options.body = request.body;
  if (request.icon !== undefined) options.icon = request.icon;
  return new browser(request.title, options);
}

function readAction(value: unknown): NotificationAction | undefined {
  if (typeof value !== "object" || value === null) return undefined;
  const { id, action } = value as Record<string, unknown>;
  return typeof id === "number" && typeof action === "string" ? { id, action } : undefined;
}

/** Desktop only: calls `handler` when the user clicks a notification sent from here. */
export function onNotificationAction(
  handler: (action: NotificationAction) => void,
): Promise<UnlistenFn> {
  return listen(NOTIFICATION_ACTION_EVENT, (event) => {
    const action = readAction(event.payload);
    if (action) handler(action);
  });
}

/** Desktop only: the file of the application resource `name`, such as "ovela-icon.png". */
export function resourcePath(name: string): Promise<string> {
  return invoke<string>("plugin:path|resolve_directory", { directory: "resource", path: name });
}
