// Fills the threads store for one space: a scope is loaded when a screen
// first subscribes to it, refreshed shortly after live thread replies
// ("participating", "all") or a change of the rooms' unread thread total
// ("unread"), and gathered room by room when the engine has no space-wide
// thread list. One instance per space; stopping it drops every answer in
// flight and resets the store.

import { ApiError } from "./apiError";
import type { EngineRequestOptions } from "./engineClient";
import { logger } from "./logger";
import { listRoomThreads, listSpaceThreads } from "./roomCalls";
import { runPool } from "./runPool";
import type { EntryEvent } from "./streamEvents";
import {
  readSpaceThreadPage,
  toThreadSummaries,
  type ThreadPage,
  type ThreadSummary,
} from "./threadRecords";
import {
  THREAD_SCOPES,
  THREADS_ERROR,
  ThreadsStore,
  type ThreadScope,
  type ThreadsLoaderHandle,
} from "./threadsStore";

export const FIRST_PAGE_SIZE = 25;
export const GATHER_PAGE_SIZE = 100;
export const GATHER_MAX_PAGES = 20;
export const ROOMS_AT_A_TIME = 6;
export const LIVE_REFRESH_DELAY_MS = 400;
export const UNREAD_REFRESH_DELAY_MS = 400;
export const UNREAD_REFRESH_GAP_MS = 2000;

const TAG = "threads";
const SILENT: EngineRequestOptions = { silent: true };
const LIVE_SCOPES = ["participating", "all"] as const;

/** The engine calls the loader makes (the real ones unless a test passes its own). */
export interface ThreadsCalls {
  listSpaceThreads: typeof listSpaceThreads;
  listRoomThreads: typeof listRoomThreads;
}

const ENGINE_CALLS: ThreadsCalls = { listSpaceThreads, listRoomThreads };

/** What the loader reads of the dashboard's room list. */
export interface ThreadsRoom {
  room_id: string;
  thread_unread_count: number;
}

const byRecency = (a: ThreadSummary, b: ThreadSummary): number =>
  (b.lastActivityAt ?? 0) - (a.lastActivityAt ?? 0) || b.anchorIndex - a.anchorIndex;

const onePage = (threads: ThreadSummary[]): ThreadPage => ({
  threads,
  nextCursor: null,
  hasMore: false,
});

export class SpaceThreadsLoader implements ThreadsLoaderHandle {
  private readonly generations: Record<ThreadScope, number> = {
    participating: 0,
    all: 0,
    unread: 0,
  };
  private stopped = false;
  private started = false;
  /** The engine has no space-wide thread list: gather per room. */
  private perRoom = false;
  /** The engine knows the "unread" scope (until it answers 400). */
  private unreadScopeKnown = true;
  /** The sorted room ids of the last per-room gather, joined by line feeds. */
  private roomSetKey: string | null = null;
  private rooms: readonly ThreadsRoom[] = [];
  private readonly liveTimers = new Map<ThreadScope, ReturnType<typeof setTimeout>>();
  private unreadTotal: number | null = null;
  private unreadTimer: ReturnType<typeof setTimeout> | undefined;
  private lastQuietRefresh: number | null = null;
  private unsubscribeActive: (() => void) | null = null;

  constructor(
    private readonly space: string,
    private readonly calls: ThreadsCalls = ENGINE_CALLS,
  ) {}

  /** Becomes the store's loader and loads the scopes that screens already subscribe to. */
  start(rooms: readonly ThreadsRoom[] = []): void {
    if (this.started) return;
    this.started = true;
    this.rooms = rooms;
    ThreadsStore.setLoader(this);
    this.unsubscribeActive = ThreadsStore.subscribeActive(this.onActive);
    for (const scope of THREAD_SCOPES)
      if (ThreadsStore.hasSubscribers(scope)) void this.reload(scope);
    this.unreadSubscribersChanged();
  }

  /** The space changed or the loader unmounts: answers in flight are dropped and the store resets. */
  stop(): void {
    if (this.stopped) return;
    this.stopped = true;
    for (const scope of THREAD_SCOPES) this.generations[scope] += 1;
    for (const timer of this.liveTimers.values()) clearTimeout(timer);
    this.liveTimers.clear();
    clearTimeout(this.unreadTimer);
    this.unreadTimer = undefined;
    this.unsubscribeActive?.();
    this.unsubscribeActive = null;
    this.roomSetKey = null;
    this.perRoom = false;
    this.unreadScopeKnown = true;
    if (ThreadsStore.getLoader() === this) ThreadsStore.setLoader(null);
    ThreadsStore.reset();
  }

  private readonly onActive = (scope: ThreadScope, active: boolean): void => {
    if (this.stopped) return;
    if (active) void this.reload(scope);
    if (scope === "unread") this.unreadSubscribersChanged();
  };

  // -------------------------------------------------------------------------
  // Loading

  reload = async (scope: ThreadScope): Promise<void> => {
    if (this.stopped) return;
    const generation = ++this.generations[scope];
    ThreadsStore.setLoading(scope, true);
    try {
      const page = await this.fetchPage(scope);
      if (generation !== this.generations[scope]) return;
      ThreadsStore.setFirstPage(scope, page);
    } catch (error) {
      logger.warn(TAG, `Failed to load ${scope} threads:`, error);
      if (generation === this.generations[scope]) ThreadsStore.setError(scope, THREADS_ERROR);
    }
  };

  loadMore = async (scope: ThreadScope): Promise<void> => {
    if (this.stopped) return;
    const state = ThreadsStore.getSnapshot()[scope];
    if (state.nextCursor === null || state.loading || state.loadingMore) return;
    const generation = this.generations[scope];
    ThreadsStore.setLoadingMore(scope, true);
    try {
      const page = await this.fetchPage(scope, state.nextCursor);
      if (this.stopped) return;
      if (generation !== this.generations[scope]) ThreadsStore.setLoadingMore(scope, false);
      else ThreadsStore.appendNextPage(scope, page);
    } catch (error) {
      logger.warn(TAG, `Failed to load more ${scope} threads:`, error);
      if (this.stopped) return;
      if (generation !== this.generations[scope]) ThreadsStore.setLoadingMore(scope, false);
      else ThreadsStore.setError(scope, THREADS_ERROR);
    }
  };

  private async fetchPage(scope: ThreadScope, cursor?: string): Promise<ThreadPage> {
    if (this.perRoom) return this.gatherPerRoom(scope);
    try {
      if (scope === "unread") return await this.gatherUnread();
      const query = { scope, limit: FIRST_PAGE_SIZE, ...(cursor === undefined ? {} : { cursor }) };
      return readSpaceThreadPage(await this.calls.listSpaceThreads(this.space, query, SILENT));
    } catch (error) {
      if (!(error instanceof ApiError) || error.status !== 404 || this.stopped) throw error;
      if (!this.perRoom) {
        logger.debug(TAG, "No space-wide threads endpoint; gathering per room");
        this.perRoom = true;
      }
      return this.gatherPerRoom(scope);
    }
  }

  /** Up to 20 pages of 100 of the space-wide list in `scope`, as one list. */
  private async gather(scope: ThreadScope): Promise<ThreadSummary[]> {
    const threads: ThreadSummary[] = [];
    const held = new Set<string>();
    let cursor: string | undefined;
    for (let page = 0; page < GATHER_MAX_PAGES; page++) {
      const query = { scope, limit: GATHER_PAGE_SIZE, ...(cursor === undefined ? {} : { cursor }) };
      const answer = readSpaceThreadPage(
        await this.calls.listSpaceThreads(this.space, query, SILENT),
      );
      for (const thread of answer.threads) {
        if (held.has(thread.threadRoomId)) continue;
        held.add(thread.threadRoomId);
        threads.push(thread);
      }
      if (answer.nextCursor === null) break;
      cursor = answer.nextCursor;
    }
    return threads;
  }

  private async gatherUnread(): Promise<ThreadPage> {
    if (this.unreadScopeKnown) {
      try {
        return onePage(await this.gather("unread"));
      } catch (error) {
        if (!(error instanceof ApiError) || error.status !== 400) throw error;
        if (this.unreadScopeKnown && !this.stopped) {
          logger.debug(TAG, "Engine has no unread scope; filtering the caller's threads here");
          this.unreadScopeKnown = false;
        }
      }
    }
    return onePage((await this.gather("participating")).filter((t) => t.unreadCount > 0));
  }

  private async gatherPerRoom(scope: ThreadScope): Promise<ThreadPage> {
    const ids = this.rooms.map((room) => room.room_id).sort();
    this.roomSetKey = ids.join("\n");
    const lists: ThreadSummary[][] = [];
    let failures = 0;
    await runPool(ids, ROOMS_AT_A_TIME, async (room, index) => {
      try {
        lists[index] = toThreadSummaries(
          room,
          await this.calls.listRoomThreads(this.space, room, {}, SILENT),
        );
      } catch (error) {
        failures += 1;
        logger.debug(TAG, `Failed to list threads for ${room}:`, error);
      }
    });
    if (ids.length > 0 && failures === ids.length) throw new Error(THREADS_ERROR);
    let threads = lists.flatMap((list) => list ?? []).sort(byRecency);
    if (scope !== "all") threads = threads.filter((t) => t.participating !== false);
    if (scope === "unread") threads = threads.filter((t) => t.unreadCount > 0);
    return onePage(threads);
  }

  // -------------------------------------------------------------------------
  // Live refreshes

  /** A stream entry: a thread reply refreshes the subscribed lists shortly after. */
  onEntry = (event: EntryEvent): void => {
    if (this.stopped || event.parent_room_id === undefined) return;
    for (const scope of LIVE_SCOPES) {
      if (!ThreadsStore.hasSubscribers(scope) || this.liveTimers.has(scope)) continue;
      this.liveTimers.set(
        scope,
        setTimeout(() => {
          this.liveTimers.delete(scope);
          void this.liveRefresh(scope);
        }, LIVE_REFRESH_DELAY_MS),
      );
    }
  };

  private async liveRefresh(scope: ThreadScope): Promise<void> {
    const generation = this.generations[scope];
    try {
      const page = await this.fetchPage(scope);
      if (generation === this.generations[scope]) ThreadsStore.mergeFirstPage(scope, page);
    } catch (error) {
      logger.debug(TAG, `Failed to refresh ${scope} threads:`, error);
    }
  }

  /** The dashboard's room list changed. */
  setRooms = (rooms: readonly ThreadsRoom[]): void => {
    this.rooms = rooms;
    if (this.stopped) return;
    if (this.perRoom && this.roomSetKey !== null) {
      const key = rooms
        .map((room) => room.room_id)
        .sort()
        .join("\n");
      if (key !== this.roomSetKey) {
        for (const scope of THREAD_SCOPES)
          if (ThreadsStore.hasSubscribers(scope)) void this.reload(scope);
      }
    }
    this.watchUnreadTotal();
  };

  private unreadSubscribersChanged(): void {
    clearTimeout(this.unreadTimer);
    this.unreadTimer = undefined;
    this.lastQuietRefresh = null;
    this.unreadTotal = null;
    this.watchUnreadTotal();
  }

  private watchUnreadTotal(): void {
    if (!ThreadsStore.hasSubscribers("unread")) {
      this.unreadTotal = null;
      return;
    }
    const total = this.rooms.reduce((sum, room) => sum + room.thread_unread_count, 0);
    const previous = this.unreadTotal;
    this.unreadTotal = total;
    if (previous === null || previous === total || this.unreadTimer !== undefined) return;
    const since = this.lastQuietRefresh;
    const delay = Math.max(
      UNREAD_REFRESH_DELAY_MS,
      since === null ? 0 : since + UNREAD_REFRESH_GAP_MS - Date.now(),
    );
    this.unreadTimer = setTimeout(() => {
      this.unreadTimer = undefined;
      void this.quietUnreadRefresh();
    }, delay);
  }

  private async quietUnreadRefresh(): Promise<void> {
    this.lastQuietRefresh = Date.now();
    const generation = ++this.generations.unread;
    try {
      const page = await this.fetchPage("unread");
      if (generation === this.generations.unread) ThreadsStore.setFirstPage("unread", page);
    } catch (error) {
      logger.debug(TAG, "Failed to refresh unread threads:", error);
      if (generation === this.generations.unread && ThreadsStore.getSnapshot().unread.loading)
        ThreadsStore.setError("unread", THREADS_ERROR);
    }
  }
}
