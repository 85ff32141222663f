// The desktop app's zoom steps, changed with Ctrl/Cmd "=", "-" and "0" and
// applied through the shell's web-view zoom.

import { useEffect } from "react";
import { logger } from "./logger";
import { setWebviewZoom } from "./desktopWindow";
import { isDesktopShell } from "./platform";

export const ZOOM_STEPS = [0.7, 0.8, 0.9, 1, 1.1, 1.25, 1.5] as const;
export const DEFAULT_ZOOM = 0.9;
export const ZOOM_KEY = "ovela_app_zoom";

/** The stored step; anything that is not a step (or unreadable storage) is 0.9. */
export function readZoom(): number {
  try {
    const value = Number(localStorage.getItem(ZOOM_KEY));
    return (ZOOM_STEPS as readonly number[]).includes(value) ? value : DEFAULT_ZOOM;
  } catch {
    return DEFAULT_ZOOM;
  }
}

/** The step a key press leads to from `current`, or null for keys that do not zoom. */
export function zoomForKey(key: string, current: number): number | null {
  const steps = ZOOM_STEPS as readonly number[];
  const at = steps.includes(current) ? steps.indexOf(current) : steps.indexOf(DEFAULT_ZOOM);
  if (key === "=" || key === "+") return steps[Math.min(at + 1, steps.length - 1)]!;
  if (key === "-" || key === "_") return steps[Math.max(at - 1, 0)]!;
  if (key === "0") return DEFAULT_ZOOM;
  return null;
}

async function applyZoom(factor: number): Promise<void> {
  try {
    await setWebviewZoom(factor);
  } catch (error) {
    logger.warn("zoom", "could not zoom the app", error);
  }
}

/** Mounted once by the app root; does nothing outside the desktop shell. */
export function useDesktopZoom(): void {
  useEffect(() => {
    if (!isDesktopShell()) return;
    let current = readZoom();
    if (current !== DEFAULT_ZOOM) void applyZoom(current);
    const onKey = (event: KeyboardEvent) => {
      if (event.defaultPrevented || !(event.ctrlKey || event.metaKey) || event.altKey) return;
      const next = zoomForKey(event.key, current);
      if (next === null) return;
      event.preventDefault();
      if (next === current) return;
      current = next;
      try {
        localStorage.setItem(ZOOM_KEY, String(next));
      } catch {
        // the step still applies for this run
      }
      void applyZoom(next);
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, []);
}
