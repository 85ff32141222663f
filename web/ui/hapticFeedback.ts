// Haptic feedback of the touch gestures, in the Android build of the shell
// only; elsewhere the calls do nothing.

import { logger } from "../core/logger";
import { hasNativeShell } from "../core/nativeShell";
import { isAndroid } from "../core/platform";

const TAG = "haptics";

type Binding = typeof import("./hapticsBinding");

let binding: Promise<Binding | null> | null = null;

function loadBinding(): Promise<Binding | null> {
  binding ??= import("./hapticsBinding").catch((error: unknown) => {
    logger.warn(TAG, "Haptics plugin unavailable:", error);
    return null;
  });
  return binding;
}

/** "press" gives a medium impact; any other kind a selection tick. */
export async function hapticFeedback(kind: "press" | "tick" | (string & {})): Promise<void> {
  // The Android build carries the shell's bridge beside its own; the desktop
  // has no haptics plug-in.
  if (!hasNativeShell() || !isAndroid()) return;
  const haptics = await loadBinding();
  if (!haptics) return;
  try {
    if (kind === "press") await haptics.impactFeedback("medium");
    else await haptics.selectionFeedback();
  } catch (error) {
    logger.debug(TAG, "Feedback failed:", error);
  }
}

/** Forgets a failed load (tests only). */
export function resetHapticsForTests(): void {
  binding = null;
}
