// Follows one log room: the newest page first, then the room's live stream,
// whose entries are buffered and merged every 250 ms, with pages of older
// lines on request. A dropped stream reconnects with the shared back-off
// from the highest index seen; 403 and 404 stop following, a 401 that the
// engine client could not mend stops it until the engine token changes.

import { ApiError } from "../core/apiError";
import { EngineClient } from "../core/engineClient";
import { logger } from "../core/logger";
import { FIRST_RETRY_DELAY_MS, ReconnectSeries } from "../core/reconnectSeries";
import { MAX_LOG_LINES, mergeLogLines, readLogLines, type LogLine } from "./logRules";
import { fetchLogPage, openLogStream } from "./logsApi";
import { readLogStream, type LogStreamEntry } from "./logStreamFraming";

export const LOG_FLUSH_MS = 250;
export const FORBIDDEN_LOGS_TEXT = "You can't read this space's logs.";
export const FAILED_LOGS_TEXT = "Couldn’t load the logs.";

export type LiveState = "connecting" | "live" | "reconnecting" | "stopped";

export interface LogStreamState {
  /** Newest first. */
  lines: LogLine[];
  loading: boolean;
  error: string | null;
  hasMore: boolean;
  loadingOlder: boolean;
  live: LiveState;
}

const TAG = "logs";

const messageOf = (error: unknown): string =>
  error instanceof Error && error.message ? error.message : String(error);

export const IDLE_LOG_STATE: LogStreamState = {
  lines: [],
  loading: false,
  error: null,
  hasMore: false,
  loadingOlder: false,
  live: "stopped",
};

export class LogFollower {
  private state: LogStreamState = { ...IDLE_LOG_STATE, loading: true, live: "connecting" };
  private readonly listeners = new Set<() => void>();
  private readonly series = new ReconnectSeries();
  private disposed = false;
  private oldestIndex: number | null = null;
  private highestIndex: number | null = null;
  private buffer: LogStreamEntry[] = [];
  private flushTimer: ReturnType<typeof setTimeout> | null = null;
  private retryTimer: ReturnType<typeof setTimeout> | null = null;
  private controller: AbortController | null = null;
  /** The engine token a lasting 401 answered; following waits for another one. */
  private refusedToken: string | null | undefined = undefined;

  constructor(
    readonly space: string,
    readonly room: string,
  ) {
    void this.loadFirstPage();
  }

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => void this.listeners.delete(listener);
  };

  getSnapshot = (): LogStreamState => this.state;

  private set(change: Partial<LogStreamState>): void {
    if (this.disposed) return;
    this.state = { ...this.state, ...change };
    for (const listener of [...this.listeners]) listener();
  }

  private seen(index: number | null): void {
    if (index === null) return;
    if (this.highestIndex === null || index > this.highestIndex) this.highestIndex = index;
  }

  private async loadFirstPage(): Promise<void> {
    try {
      const page = await fetchLogPage(this.space, this.room, Number.MAX_SAFE_INTEGER);
      if (this.disposed) return;
      this.oldestIndex = page.oldestIndex;
      this.seen(page.newestIndex);
      this.set({ lines: mergeLogLines([], page.lines), hasMore: page.hasMore, loading: false });
    } catch (error) {
      if (this.disposed) return;
      logger.warn(TAG, "loading the logs failed:", messageOf(error));
      const forbidden = error instanceof ApiError && error.status === 403;
      this.set({
        error: forbidden ? FORBIDDEN_LOGS_TEXT : FAILED_LOGS_TEXT,
        loading: false,
        live: "stopped",
      });
      return;
    }
    void this.connect();
  }

  private async connect(): Promise<void> {
    if (this.disposed) return;
    const ctrl = new AbortController();
    this.controller = ctrl;
    let delivered = false;
    try {
      const body = await openLogStream(this.space, this.room, this.highestIndex, ctrl.signal);
      if (ctrl.signal.aborted || this.disposed) {
        void body.cancel().catch(() => {});
        return;
      }
      this.set({ live: "live" });
      await readLogStream(
        body,
        (entry) => this.take(entry),
        () => {
          delivered = true;
          this.series.reset();
        },
      );
    } catch (error) {
      if (ctrl.signal.aborted || this.disposed) return;
      const status = error instanceof ApiError ? error.status : null;
      if (status === 401 || status === 403 || status === 404) {
        logger.warn(TAG, "log stream refused, not following:", status);
        if (status === 401) this.refusedToken = EngineClient.getToken();
        this.set({ live: "stopped" });
        return;
      }
      logger.warn(TAG, "log stream dropped, retrying:", messageOf(error));
      this.retry(this.series.fail());
      return;
    }
    if (ctrl.signal.aborted || this.disposed) return;
    if (delivered) {
      this.retry(FIRST_RETRY_DELAY_MS);
      return;
    }
    // A connection that ended without delivering anything counts as a failure.
    logger.warn(TAG, "log stream dropped, retrying:", "ended before any event");
    this.retry(this.series.fail());
  }

  private retry(delay: number): void {
    this.set({ live: this.series.failures === 0 ? "connecting" : "reconnecting" });
    if (this.retryTimer) clearTimeout(this.retryTimer);
    this.retryTimer = setTimeout(() => {
      this.retryTimer = null;
      void this.connect();
    }, delay);
  }

  private take(entry: LogStreamEntry): void {
    if (this.disposed) return;
    this.seen(entry.global_index);
    this.buffer.push(entry);
    this.flushTimer ??= setTimeout(() => this.flush(), LOG_FLUSH_MS);
  }

  private flush(): void {
    this.flushTimer = null;
    const entries = this.buffer;
    this.buffer = [];
    if (entries.length === 0 || this.disposed) return;
    this.set({ lines: mergeLogLines(this.state.lines, readLogLines(entries)) });
  }

  /**
   * The engine token changed: a stream stopped by a lasting 401 follows
   * again from the highest index seen.
   */
  tokenChanged(token: string | null): void {
    if (this.disposed || this.refusedToken === undefined || token === null) return;
    if (token === this.refusedToken) return;
    this.refusedToken = undefined;
    this.series.reset();
    this.set({ live: "connecting" });
    void this.connect();
  }

  /** Loads the page before the oldest known index, while more exist and fewer than 20,000 are held. */
  loadOlder = async (): Promise<void> => {
    const { loadingOlder, hasMore, lines } = this.state;
    if (this.disposed || loadingOlder || !hasMore || this.oldestIndex === null) return;
    if (lines.length >= MAX_LOG_LINES) return;
    this.set({ loadingOlder: true });
    try {
      const page = await fetchLogPage(this.space, this.room, this.oldestIndex);
      if (this.disposed) return;
      if (page.oldestIndex !== null && page.oldestIndex < this.oldestIndex)
        this.oldestIndex = page.oldestIndex;
      this.set({ lines: mergeLogLines(this.state.lines, page.lines), hasMore: page.hasMore });
    } catch (error) {
      if (!this.disposed) logger.warn(TAG, "loading older lines failed:", messageOf(error));
    } finally {
      this.set({ loadingOlder: false });
    }
  };

  /** Ends following: the stream is aborted, the flush and any pending retry cleared. */
  dispose(): void {
    this.disposed = true;
    this.controller?.abort();
    for (const timer of [this.flushTimer, this.retryTimer]) if (timer) clearTimeout(timer);
    this.flushTimer = this.retryTimer = null;
    this.buffer = [];
    this.listeners.clear();
  }
}
