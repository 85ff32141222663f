// Where the page runs: inside the desktop shell, inside the Android wrapper,
// or as the plain web build. Evaluated on each call, since the shell injects
// its globals before the page's scripts run but tests swap them freely.

import { hasNativeShell } from "./nativeShell";

function win(): Record<string, unknown> {
  return globalThis as unknown as Record<string, unknown>;
}

/** The Android wrapper: its platform mark, or its bridge object with a push-token reader. */
export function isAndroid(): boolean {
  if (win().__ovelaPlatform === "android") return true;
  const bridge = win().OvelaAndroid as { getFcmToken?: unknown } | undefined;
  return typeof bridge === "object" && bridge !== null && typeof bridge.getFcmToken === "function";
}

/** The desktop shell's bridge is in the page and the Android bridge is not. */
export function isDesktopShell(): boolean {
  return hasNativeShell() && !isAndroid();
}

/** The desktop shell on a Mac (no touch screen). */
export function isMacDesktop(): boolean {
  if (!isDesktopShell() || typeof navigator === "undefined") return false;
  return navigator.userAgent.includes("Macintosh") && (navigator.maxTouchPoints ?? 0) < 2;
}

export const platformChecks = Object.freeze({ isDesktopShell, isAndroid, isMacDesktop });
