// Typed calls to the desktop shell's window, web-view and app commands. Each
// answers the shell's error (kind "not-in-shell" in the web build) except
// where the web build has its own way, as noted.

import { hasNativeShell, invoke, listen, type UnlistenFn } from "./nativeShell";

export interface PhysicalSize {
  width: number;
  height: number;
}

export type WindowTheme = "light" | "dark";

/** The event the window's page gets when the window's size or state changes. */
export const RESIZED_EVENT = "window://resized";

export const appVersion = (): Promise<string> => invoke<string>("plugin:app|version");
export const appName = (): Promise<string> => invoke<string>("plugin:app|name");
export const appIdentifier = (): Promise<string> => invoke<string>("plugin:app|identifier");
export const shellVersion = (): Promise<string> => invoke<string>("plugin:app|shell_version");

/** Sets the web view's zoom factor (the page's zoom steps run 0.7 to 1.5). */
export async function setWebviewZoom(factor: number): Promise<void> {
  await invoke("plugin:webview|set_webview_zoom", { value: factor });
}

export const isFullscreen = (): Promise<boolean> => invoke<boolean>("plugin:window|is_fullscreen");
export const isMaximized = (): Promise<boolean> => invoke<boolean>("plugin:window|is_maximized");
export const innerSize = (): Promise<PhysicalSize> =>
  invoke<PhysicalSize>("plugin:window|inner_size");
export const scaleFactor = (): Promise<number> => invoke<number>("plugin:window|scale_factor");
export const windowTitle = (): Promise<string> => invoke<string>("plugin:window|title");
export const windowTheme = (): Promise<WindowTheme> => invoke<WindowTheme>("plugin:window|theme");

/** A press on a drag region: the window follows the pointer. */
export async function startDragging(): Promise<void> {
  await invoke("plugin:window|start_dragging");
}

/** A double click on a drag region. */
export async function toggleMaximize(): Promise<void> {
  await invoke("plugin:window|toggle_maximize");
}

function readSize(value: unknown): PhysicalSize | undefined {
  if (typeof value !== "object" || value === null) return undefined;
  const { width, height } = value as Record<string, unknown>;
  return typeof width === "number" && typeof height === "number" ? { width, height } : undefined;
}

/** Calls `handler` with the new size on every resize or state change of the window. */
export function onResized(handler: (size: PhysicalSize) => void): Promise<UnlistenFn> {
  return listen(RESIZED_EVENT, (event) => {
    const size = readSize(event.payload);
    if (size) handler(size);
  });
}

interface BadgeNavigator {
  setAppBadge?: (count?: number) => Promise<void>;
  clearAppBadge?: () => Promise<void>;
}

/**
 * The app's badge count; 0 clears it. In the web build, the browser's app
 * badge where the browser offers one (nothing otherwise).
 */
export async function setBadgeCount(count: number): Promise<void> {
  if (hasNativeShell()) {
    await invoke("plugin:window|set_badge_count", { value: count > 0 ? count : null });
    return;
  }
  const nav = globalThis.navigator as (Navigator & BadgeNavigator) | undefined;
  if (count > 0) await nav?.setAppBadge?.(count);
  else await nav?.clearAppBadge?.();
}
