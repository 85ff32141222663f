// Runs one write of a connections section: a success toast when a text is
// given, else the failure's message as a toast. A restart the user declined
// is news, not an error.

import { useCallback } from "react";
import { RestartDeclinedError } from "../core/restartConfirm";
import { useToast } from "../ui/ToastProvider";

export type ConnectionAction = <T>(
  request: () => Promise<T>,
  successText?: string,
) => Promise<T | undefined>;

export function useConnectionAction(): ConnectionAction {
  const { showToast } = useToast();
  return useCallback(
    async <T>(request: () => Promise<T>, successText?: string) => {
      try {
        const result = await request();
        if (successText) showToast(successText, "success");
        return result;
      } catch (error) {
        const message =
          error instanceof Error && error.message ? error.message : "Something went wrong";
        showToast(message, error instanceof RestartDeclinedError ? "info" : "error");
        return undefined;
      }
    },
    [showToast],
  );
}
