// The space's thread lists, one per scope, for the inbox and the thread
// screens. Module-level: the lists outlive the screens that read them, and
// the loader (spaceThreadsLoader.ts, run by ThreadsLoader) fills them only
// while some screen subscribes to a scope, and resets them with the space.

import type { ThreadPage, ThreadSummary } from "./threadRecords";

export const THREAD_SCOPES = ["participating", "all", "unread"] as const;
export type ThreadScope = (typeof THREAD_SCOPES)[number];

/** The text every failed load leaves on its scope. */
export const THREADS_ERROR = "Could not load threads. Pull to refresh or try again.";

export interface ThreadScopeState {
  threads: ThreadSummary[];
  loading: boolean;
  loadingMore: boolean;
  hasMore: boolean;
  nextCursor: string | null;
  error: string | null;
}

export type ThreadsSnapshot = Readonly<Record<ThreadScope, ThreadScopeState>>;

/** What the store forwards `reload` and `loadMore` to. */
export interface ThreadsLoaderHandle {
  reload(scope: ThreadScope): Promise<void>;
  loadMore(scope: ThreadScope): Promise<void>;
}

/** Told when `scope` gains its first or loses its last subscriber. */
export type ActiveListener = (scope: ThreadScope, active: boolean) => void;

const INITIAL: ThreadScopeState = Object.freeze({
  threads: [],
  loading: true,
  loadingMore: false,
  hasMore: false,
  nextCursor: null,
  error: null,
});

const initialSnapshot = (): ThreadsSnapshot => ({
  participating: INITIAL,
  all: INITIAL,
  unread: INITIAL,
});

let snapshot: ThreadsSnapshot = initialSnapshot();
let loader: ThreadsLoaderHandle | null = null;
const subscribers: Record<ThreadScope, Set<() => void>> = {
  participating: new Set(),
  all: new Set(),
  unread: new Set(),
};
const activeListeners = new Set<ActiveListener>();

function notify(scope: ThreadScope): void {
  for (const listener of [...subscribers[scope]]) listener();
}

function change(scope: ThreadScope, fields: Partial<ThreadScopeState>): void {
  snapshot = { ...snapshot, [scope]: { ...snapshot[scope], ...fields } };
  notify(scope);
}

/** The threads held, then those of `page` not held yet. */
function union(first: ThreadSummary[], second: ThreadSummary[]): ThreadSummary[] {
  const held = new Set(first.map((t) => t.threadRoomId));
  return [...first, ...second.filter((t) => !held.has(t.threadRoomId))];
}

function tellActive(scope: ThreadScope, active: boolean): void {
  for (const listener of [...activeListeners]) listener(scope, active);
}

export const ThreadsStore = {
  getSnapshot: (): ThreadsSnapshot => snapshot,

  subscribe(scope: ThreadScope, listener: () => void): () => void {
    const set = subscribers[scope];
    // A wrapper per call, so one listener subscribed twice needs two unsubscribes.
    const entry = () => listener();
    set.add(entry);
    if (set.size === 1) tellActive(scope, true);
    return () => {
      if (!set.delete(entry)) return;
      if (set.size === 0) tellActive(scope, false);
    };
  },

  hasSubscribers: (scope: ThreadScope): boolean => subscribers[scope].size > 0,

  subscribeActive(listener: ActiveListener): () => void {
    activeListeners.add(listener);
    return () => void activeListeners.delete(listener);
  },

  reload: (scope: ThreadScope): Promise<void> => loader?.reload(scope) ?? Promise.resolve(),
  loadMore: (scope: ThreadScope): Promise<void> => loader?.loadMore(scope) ?? Promise.resolve(),

  setFirstPage(scope: ThreadScope, page: ThreadPage): void {
    change(scope, {
      threads: page.threads,
      hasMore: page.hasMore,
      nextCursor: page.nextCursor,
      loading: false,
      loadingMore: false,
      error: null,
    });
  },

  /** A live refresh: the page's threads first, the rest kept; paging stays once there is a cursor. */
  mergeFirstPage(scope: ThreadScope, page: ThreadPage): void {
    const current = snapshot[scope];
    const paging =
      current.nextCursor !== null ? {} : { hasMore: page.hasMore, nextCursor: page.nextCursor };
    change(scope, {
      threads: union(page.threads, current.threads),
      ...paging,
      loading: false,
      error: null,
    });
  },

  appendNextPage(scope: ThreadScope, page: ThreadPage): void {
    change(scope, {
      threads: union(snapshot[scope].threads, page.threads),
      hasMore: page.hasMore,
      nextCursor: page.nextCursor,
      loadingMore: false,
      error: null,
    });
  },

  setLoading(scope: ThreadScope, loading: boolean): void {
    if (snapshot[scope].loading !== loading) change(scope, { loading });
  },

  setLoadingMore(scope: ThreadScope, loadingMore: boolean): void {
    if (snapshot[scope].loadingMore !== loadingMore) change(scope, { loadingMore });
  },

  setError(scope: ThreadScope, error: string): void {
    change(scope, { loading: false, loadingMore: false, error });
  },

  /** Back to the initial state; every scope's subscribers are told when anything changed. */
  reset(): void {
    if (THREAD_SCOPES.every((scope) => snapshot[scope] === INITIAL)) return;
    snapshot = initialSnapshot();
    for (const scope of THREAD_SCOPES) notify(scope);
  },

  setLoader(next: ThreadsLoaderHandle | null): void {
    loader = next;
  },

  /** The loader currently set (the loader clears it only when it is still its own). */
  getLoader: (): ThreadsLoaderHandle | null => loader,
};
