// The customer inbox's hand-off states, one per WhatsApp room, kept for the
// life of one mounted inbox: fetched once per room, again on a forced
// refresh (focus at most every 15 s, pull to refresh, the refresh buttons),
// with one retry for passing failures. Every batch of the view shares one
// limit of four requests in flight, a room is never fetched twice at once,
// and closing the view aborts every request and retry wait. Answers reach
// subscribers once per frame; one timer re-renders when the earliest
// take-over ends.

import { logger } from "../core/logger";
import { runPool } from "../core/runPool";
import { handoffApi } from "./handoffApi";
import { MAX_TIMER_MS, type HandoffState } from "./handoffState";
import { WaApiError } from "./waRequest";

export const CUSTOMER_FETCHES_AT_ONCE = 4;
export const CUSTOMER_RETRY_MS = 1000;
export const FOCUS_REFRESH_MS = 15_000;

const TAG = "wa-inbox";

export interface CustomerStatesSnapshot {
  /** A room's state, null when its fetch failed, absent while checking. */
  states: ReadonlyMap<string, HandoffState | null>;
  busy: boolean;
  /** Raised when a take-over's end comes, so that statuses are read again. */
  tick: number;
}

export type HandoffGet = (room: string, init: { signal?: AbortSignal }) => Promise<HandoffState>;

const retryable = (error: unknown): boolean =>
  !(error instanceof WaApiError) || error.status >= 500 || error.status === 429;

/** Waits `ms`, failing early when the signal aborts. */
function pause(ms: number, signal: AbortSignal): Promise<void> {
  return new Promise((resolve, reject) => {
    if (signal.aborted) return reject(signal.reason);
    const timer = setTimeout(() => {
      signal.removeEventListener("abort", stop);
      resolve();
    }, ms);
    const stop = () => {
      clearTimeout(timer);
      reject(signal.reason);
    };
    signal.addEventListener("abort", stop, { once: true });
  });
}

const nextFrame = (run: () => void): void => {
  if (typeof requestAnimationFrame === "function") requestAnimationFrame(run);
  else setTimeout(run, 0);
};

interface Gate {
  free: number;
  waiters: (() => void)[];
}

const newGate = (): Gate => ({ free: CUSTOMER_FETCHES_AT_ONCE, waiters: [] });

function takeSlot(gate: Gate): Promise<void> {
  if (gate.free > 0) {
    gate.free -= 1;
    return Promise.resolve();
  }
  return new Promise((resolve) => gate.waiters.push(resolve));
}

function giveSlot(gate: Gate): void {
  const next = gate.waiters.shift();
  if (next) next();
  else gate.free += 1;
}

export class CustomerStates {
  private snapshot: CustomerStatesSnapshot = { states: new Map(), busy: false, tick: 0 };
  private readonly listeners = new Set<() => void>();
  private readonly fetched = new Set<string>();
  private readonly inFlight = new Map<string, Promise<void>>();
  private readonly generations = new Map<string, number>();
  private controller: AbortController | null = null;
  private running = 0;
  private lastFocusRefresh = 0;
  private rooms: readonly string[] = [];
  // The limit of requests in flight that every batch of this mount shares.
  private gate: Gate = newGate();
  // Answers gathered until the next frame.
  private pending = new Map<string, HandoffState | null>();
  private flushQueued = false;
  private endTimer: ReturnType<typeof setTimeout> | undefined;

  constructor(private readonly get: HandoffGet = handoffApi.get) {}

  readonly subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  readonly getSnapshot = (): CustomerStatesSnapshot => this.snapshot;

  private publish(patch: Partial<CustomerStatesSnapshot>): void {
    this.snapshot = { ...this.snapshot, ...patch };
    for (const listener of this.listeners) listener();
  }

  private get open(): boolean {
    return this.controller !== null && !this.controller.signal.aborted;
  }

  /** The view mounted: the mount counts as a focus refresh. */
  start(): void {
    this.controller = new AbortController();
    this.gate = newGate();
    this.lastFocusRefresh = Date.now();
  }

  /** The view closed: every request and wait ends, nothing more is stored. */
  stop(): void {
    this.controller?.abort();
    this.controller = null;
    this.inFlight.clear();
    this.fetched.clear();
    this.pending.clear();
    clearTimeout(this.endTimer);
    this.endTimer = undefined;
    // Batches waiting for a slot wake, see the view closed and end.
    for (const wake of this.gate.waiters.splice(0)) wake();
    this.running = 0;
    if (this.snapshot.busy) this.publish({ busy: false });
  }

  /** The customer rooms now listed: rooms that left are forgotten, new ones fetched. */
  setRooms(rooms: readonly string[]): Promise<void> {
    this.rooms = rooms;
    const listed = new Set(rooms);
    for (const room of [...this.fetched]) if (!listed.has(room)) this.fetched.delete(room);
    for (const room of [...this.generations.keys()]) {
      if (!listed.has(room)) this.generations.delete(room);
    }
    for (const room of [...this.pending.keys()]) if (!listed.has(room)) this.pending.delete(room);
    const gone = [...this.snapshot.states.keys()].filter((room) => !listed.has(room));
    if (gone.length > 0) {
      const states = new Map(this.snapshot.states);
      for (const room of gone) states.delete(room);
      this.publish({ states });
      this.armEndTimer();
    }
    return this.fetchRooms(rooms, false);
  }

  /** Window focus: every room again, once 15 s have passed since the last time. */
  focus(): Promise<void> {
    const now = Date.now();
    if (!this.open || now - this.lastFocusRefresh < FOCUS_REFRESH_MS) return Promise.resolve();
    this.lastFocusRefresh = now;
    return this.fetchRooms(this.rooms, true);
  }

  /** Every listed room again. */
  refresh(): Promise<void> {
    return this.fetchRooms(this.rooms, true);
  }

  private async fetchRooms(rooms: readonly string[], forced: boolean): Promise<void> {
    const controller = this.controller;
    if (!controller || controller.signal.aborted) return;
    const todo = forced ? [...rooms] : rooms.filter((room) => !this.fetched.has(room));
    if (todo.length === 0) return;
    this.running += 1;
    if (!this.snapshot.busy) this.publish({ busy: true });
    try {
      await runPool(todo, CUSTOMER_FETCHES_AT_ONCE, async (room) => {
        try {
          await this.fetchRoom(room, forced, controller);
        } catch (error) {
          logger.warn(TAG, "a hand-off status fetch failed unexpectedly", error);
        }
      });
    } finally {
      if (this.controller === controller) {
        this.running -= 1;
        if (this.running === 0) this.publish({ busy: false });
      }
    }
  }

  private async fetchRoom(room: string, forced: boolean, controller: AbortController) {
    const closed = () => controller.signal.aborted;
    const done = () => !forced && this.fetched.has(room);
    const gate = this.gate;
    for (;;) {
      let running = this.inFlight.get(room);
      while (running) {
        await running;
        running = this.inFlight.get(room);
      }
      if (closed() || done()) return;
      await takeSlot(gate);
      if (closed()) return;
      if (!this.inFlight.has(room) && !done()) break;
      giveSlot(gate);
    }
    try {
      const generation = (this.generations.get(room) ?? 0) + 1;
      this.generations.set(room, generation);
      this.fetched.add(room);
      const fetching = this.fetchOne(room, controller.signal).then((state) => {
        if (closed() || this.generations.get(room) !== generation) return;
        this.store(room, state);
      });
      this.inFlight.set(room, fetching);
      try {
        await fetching;
      } finally {
        if (this.inFlight.get(room) === fetching) this.inFlight.delete(room);
      }
    } finally {
      giveSlot(gate);
    }
  }

  private async fetchOne(room: string, signal: AbortSignal): Promise<HandoffState | null> {
    try {
      return await this.get(room, { signal });
    } catch (error) {
      if (signal.aborted || !retryable(error)) return null;
    }
    try {
      await pause(CUSTOMER_RETRY_MS, signal);
      return await this.get(room, { signal });
    } catch {
      return null;
    }
  }

  private store(room: string, state: HandoffState | null): void {
    this.pending.set(room, state);
    if (this.flushQueued) return;
    this.flushQueued = true;
    nextFrame(() => {
      this.flushQueued = false;
      if (!this.open || this.pending.size === 0) return;
      const states = new Map(this.snapshot.states);
      for (const [id, value] of this.pending) states.set(id, value);
      this.pending = new Map();
      this.publish({ states });
      this.armEndTimer();
    });
  }

  /** One timer for the earliest take-over still to end, 1 ms after it ends. */
  private armEndTimer(): void {
    clearTimeout(this.endTimer);
    this.endTimer = undefined;
    if (!this.open) return;
    const now = Date.now();
    let earliest = Infinity;
    for (const state of this.snapshot.states.values()) {
      if (!state || !state.active || state.opted_out === true) continue;
      const at = state.returns_at;
      if (at !== null && at > now && at < earliest) earliest = at;
    }
    if (earliest === Infinity) return;
    const wait = Math.min(earliest - now + 1, MAX_TIMER_MS);
    this.endTimer = setTimeout(() => {
      this.endTimer = undefined;
      // A capped wait only arms again; the take-over has not ended yet.
      if (Date.now() > earliest) this.publish({ tick: this.snapshot.tick + 1 });
      this.armEndTimer();
    }, wait);
  }
}
