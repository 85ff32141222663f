// Web push rules shared by the page and the service worker: the push
// configuration and the worker's address that carries it, where a
// notification click leads, and which window takes the click.

export interface PushConfig {
  apiKey: string;
  authDomain: string;
  projectId: string;
  storageBucket: string;
  messagingSenderId: string;
  appId: string;
}

export const PUSH_CONFIG_KEYS: readonly (keyof PushConfig)[] = [
  "apiKey",
  "authDomain",
  "projectId",
  "storageBucket",
  "messagingSenderId",
  "appId",
];

/** No push: every setting empty (the desktop build). */
export const EMPTY_PUSH_CONFIG: Readonly<PushConfig> = Object.freeze({
  apiKey: "",
  authDomain: "",
  projectId: "",
  storageBucket: "",
  messagingSenderId: "",
  appId: "",
});

export const SERVICE_WORKER_PATH = "/firebase-messaging-sw.js";

/** Push is on when the key, the project, the sender and the app are all set. */
export function isPushConfigured(config: PushConfig): boolean {
  return (
    config.apiKey !== "" &&
    config.projectId !== "" &&
    config.messagingSenderId !== "" &&
    config.appId !== ""
  );
}

/** The worker's address: its path, "?" and each configuration key that has a value. */
export function serviceWorkerUrl(config: PushConfig): string {
  const query = new URLSearchParams();
  for (const key of PUSH_CONFIG_KEYS) if (config[key]) query.set(key, config[key]);
  return `${SERVICE_WORKER_PATH}?${query.toString()}`;
}

/** The configuration a worker reads from its own address's query. */
export function readPushConfigQuery(search: string): PushConfig {
  const query = new URLSearchParams(search);
  const config = {} as PushConfig;
  for (const key of PUSH_CONFIG_KEYS) config[key] = query.get(key) ?? "";
  return config;
}

const nonEmptyText = (value: unknown): value is string => typeof value === "string" && value !== "";

/**
 * Where a notification click leads, from the notification's data: a path of
 * this site (never one that, resolved here, leaves the origin), else the
 * room (with its space), else the start page.
 */
export function notificationTargetPath(data: unknown, origin: string): string {
  const d = typeof data === "object" && data !== null ? (data as Record<string, unknown>) : {};
  if (typeof d.url === "string" && d.url.startsWith("/")) {
    try {
      const url = new URL(d.url, origin);
      if (url.origin === origin) return `${url.pathname}${url.search}${url.hash}`;
    } catch {
      // Not an address: fall through to the room.
    }
  }
  if (nonEmptyText(d.room_id)) {
    const room = `/dashboard/rooms/${encodeURIComponent(d.room_id)}`;
    return nonEmptyText(d.space_id) ? `${room}?space=${encodeURIComponent(d.space_id)}` : room;
  }
  return "/";
}

/** What the click handler needs of a window of the app. */
export interface ClickWindow {
  focus?: () => Promise<ClickWindow | null | undefined>;
  navigate?: (url: string) => Promise<ClickWindow | null | undefined>;
}

/**
 * Brings the member to `path`: the first focusable window for "/", else the
 * first window that can navigate (focused, then navigated; a new window when
 * navigating fails), else a new window when the browser allows it, else the
 * first window focused.
 */
export async function openClickTarget(
  windows: readonly ClickWindow[],
  path: string,
  openWindow: ((url: string) => Promise<unknown>) | null,
): Promise<void> {
  const focusable = windows.filter((w) => typeof w.focus === "function");
  if (path === "/" && focusable[0]) {
    await focusable[0].focus!();
    return;
  }
  const navigable = focusable.find((w) => typeof w.navigate === "function");
  if (navigable) {
    try {
      const focused = await navigable.focus!();
      const target = focused && typeof focused.navigate === "function" ? focused : navigable;
      await target.navigate!(path);
    } catch {
      if (openWindow) await openWindow(path);
    }
    return;
  }
  if (openWindow) {
    await openWindow(path);
    return;
  }
  await focusable[0]?.focus?.();
}
