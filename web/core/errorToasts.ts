// Error toasts that core asks for (a failed engine request, an expired
// session). The toast host of the UI kit registers itself here while it is
// mounted; the newest registration shows them.

import { logger } from "./logger";

type Show = (message: string) => void;

const hosts: Show[] = [];

/** Registers the function that shows an error toast; answers the function that removes it. */
export function registerErrorToasts(show: Show): () => void {
  hosts.push(show);
  return () => {
    const at = hosts.lastIndexOf(show);
    if (at >= 0) hosts.splice(at, 1);
  };
}

/** Shows an error toast through the newest registered host. */
export function showErrorToast(message: string): void {
  const show = hosts.at(-1);
  if (show) show(message);
  else logger.warn("toast", "No toast host for an error:", message);
}
