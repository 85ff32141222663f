// The Android shell's haptics plug-in commands. Loaded on the first feedback.

import { invoke } from "../core/nativeShell";

export type ImpactStyle = "light" | "medium" | "heavy" | "soft" | "rigid";

export function impactFeedback(style: ImpactStyle): Promise<void> {
  return invoke("plugin:haptics|impact_feedback", { style });
}

export function selectionFeedback(): Promise<void> {
  return invoke("plugin:haptics|selection_feedback");
}

export function vibrate(duration: number): Promise<void> {
  return invoke("plugin:haptics|vibrate", { duration });
}

export function notificationFeedback(type: "success" | "warning" | "error"): Promise<void> {
  return invoke("plugin:haptics|notification_feedback", { type });
}
