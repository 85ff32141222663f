// The managed overview as screens read it: loaded on mount (a fresh cached
// one is taken as it is), again with force on every window focus and every
// 15 s while the server offers managed agents. Settings change through `act`,
// which toasts the outcome and reloads.

import { useCallback, useEffect, useRef, useState } from "react";
import { RestartDeclinedError } from "../core/restartConfirm";
import { useToast } from "../ui/ToastProvider";
import type { ManagedOverview } from "./managedRecords";
import { freshManagedOverview, loadManagedOverview, MANAGED_POLL_MS } from "./managedOverviewStore";

export interface ManagedState {
  data: ManagedOverview | null;
  loadError: string | null;
  /** The server does not offer managed agents. */
  unavailable: boolean;
  load: (force?: boolean) => Promise<void>;
  /** Runs a change; true when it succeeded. */
  act: (operation: () => Promise<unknown>, successText?: string) => Promise<boolean>;
}

type View = Pick<ManagedState, "data" | "loadError" | "unavailable">;

export function useManaged(): ManagedState {
  const { showToast } = useToast();
  const [view, setView] = useState<View>(() => ({
    data: freshManagedOverview(),
    loadError: null,
    unavailable: false,
  }));
  const alive = useRef(true);

  const load = useCallback(async (force = false) => {
    const outcome = await loadManagedOverview(force);
    if (!alive.current) return;
    switch (outcome.kind) {
      case "ok":
        setView({ data: outcome.overview, loadError: null, unavailable: false });
        break;
      case "unavailable":
        setView({ data: null, loadError: null, unavailable: true });
        break;
      case "error":
        setView((old) => ({ ...old, loadError: outcome.message }));
        break;
      case "dropped":
        break;
    }
  }, []);

  useEffect(() => {
    alive.current = true;
    void load(false);
    const onFocus = () => void load(true);
    window.addEventListener("focus", onFocus);
    return () => {
      alive.current = false;
      window.removeEventListener("focus", onFocus);
    };
  }, [load]);

  useEffect(() => {
    if (view.unavailable) return;
    const timer = setInterval(() => void load(true), MANAGED_POLL_MS);
    return () => clearInterval(timer);
  }, [view.unavailable, load]);

  const act = useCallback(
    async (operation: () => Promise<unknown>, successText?: string) => {
      try {
        await operation();
      } catch (error) {
        const message = error instanceof Error ? error.message : "Something went wrong";
        showToast(message, error instanceof RestartDeclinedError ? "info" : "error");
        return false;
      }
      if (successText) showToast(successText, "success");
      await load(true);
      return true;
    },
    [showToast, load],
  );

  return { ...view, load, act };
}
