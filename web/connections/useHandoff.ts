// The hand-off state of the open WhatsApp room: fetched when the room opens
// and whenever staff or the system write (the signal), re-checked once the
// take-over's return time has passed, and changed by take and release.

import { useCallback, useEffect, useRef, useState } from "react";
import { logger } from "../core/logger";
import { useToast } from "../ui/ToastProvider";
import { handoffApi } from "./handoffApi";
import { MAX_TIMER_MS, nextRecheckMs, type HandoffState } from "./handoffState";
import { WaApiError } from "./waRequest";

export interface Handoff {
  state: HandoffState | null;
  busy: boolean;
  take: () => Promise<void>;
  release: () => Promise<void>;
}

interface Held {
  room: string | null;
  state: HandoffState | null;
  hidden: boolean;
}

const hides = (error: unknown): boolean =>
  error instanceof WaApiError && (error.status === 403 || error.status === 404);

/**
 * Calls `fire` at `at`; a wait longer than a browser timer holds is made of
 * capped waits, each ending without doing anything but waiting again.
 * Answers the cancel function.
 */
export function timerAt(at: number, fire: () => void): () => void {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const arm = () => {
    const wait = at - Date.now();
    if (wait > MAX_TIMER_MS) timer = setTimeout(arm, MAX_TIMER_MS);
    else timer = setTimeout(fire, Math.max(0, wait));
  };
  arm();
  return () => clearTimeout(timer);
}

export function useHandoff(room: string | null, enabled: boolean, signal: unknown): Handoff {
  const { showToast } = useToast();
  const [held, setHeld] = useState<Held>({ room, state: null, hidden: false });
  const [busy, setBusy] = useState(false);
  const [, setTick] = useState(0);
  const generation = useRef(0);
  const current = useRef(room);
  current.current = room;

  // A new room starts from nothing; answers for the old one are dropped.
  const shown: Held = held.room === room ? held : { room, state: null, hidden: false };
  useEffect(() => {
    generation.current += 1;
    setHeld({ room, state: null, hidden: false });
  }, [room]);

  const apply = useCallback((forRoom: string, gen: number, next: Partial<Held>) => {
    if (gen !== generation.current || current.current !== forRoom) return;
    setHeld((prev) => ({
      ...(prev.room === forRoom ? prev : { room: forRoom, state: null, hidden: false }),
      ...next,
    }));
  }, []);

  const fetchState = useCallback(
    async (forRoom: string) => {
      const gen = ++generation.current;
      try {
        const state = await handoffApi.get(forRoom);
        apply(forRoom, gen, { state });
      } catch (error) {
        if (hides(error)) apply(forRoom, gen, { state: null, hidden: true });
        else logger.warn("handoff", "could not read the hand-off state", forRoom);
      }
    },
    [apply],
  );

  useEffect(() => {
    if (room === null || !enabled) return;
    void fetchState(room);
  }, [room, enabled, signal, fetchState]);

  // Once the return time passes: re-render, check, and keep checking at
  // growing intervals while the answer still names the same return time.
  const state = shown.hidden ? null : shown.state;
  const returnsAt = state?.active ? state.returns_at : null;
  useEffect(() => {
    if (room === null || !enabled || returnsAt === null) return;
    let cancel = () => {};
    let wait = 0;
    const check = () => {
      setTick((n) => n + 1);
      void fetchState(room);
      wait = nextRecheckMs(wait);
      cancel = timerAt(Date.now() + wait, check);
    };
    cancel = timerAt(returnsAt, check);
    return () => cancel();
  }, [room, enabled, returnsAt, fetchState]);

  const change = useCallback(
    async (action: "take" | "release") => {
      if (room === null) return;
      const gen = ++generation.current;
      setBusy(true);
      try {
        const next = await handoffApi[action](room);
        apply(room, gen, { state: next });
      } catch (error) {
        if (hides(error)) apply(room, gen, { state: null, hidden: true });
        else {
          const message =
            error instanceof Error && error.message ? error.message : "Something went wrong";
          showToast(message, "error");
        }
      } finally {
        setBusy(false);
      }
    },
    [room, apply, showToast],
  );

  const take = useCallback(() => change("take"), [change]);
  const release = useCallback(() => change("release"), [change]);
  return { state: enabled ? state : null, busy, take, release };
}
