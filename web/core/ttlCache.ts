// Short-lived request caches: an answer fetched in the last minute is reused,
// concurrent loads of one key share a request, and an answer that arrives
// after its key was invalidated is handed to its caller but never stored.

const LIFETIME_MS = 60000;
const MAX_ENTRIES = 100;

export class TtlCache<T> {
  /** Insertion-ordered: the first entry is the oldest. */
  private readonly entries = new Map<string, { value: T; at: number }>();
  private readonly inFlight = new Map<string, Promise<T>>();
  private readonly generations = new Map<string, number>();
  private epoch = 0;

  private fresh(key: string): { value: T } | undefined {
    const entry = this.entries.get(key);
    if (!entry) return undefined;
    if (Date.now() - entry.at >= LIFETIME_MS) {
      this.entries.delete(key);
      return undefined;
    }
    return entry;
  }

  get(key: string): T | undefined {
    return this.fresh(key)?.value;
  }

  set(key: string, value: T): void {
    this.entries.delete(key);
    this.entries.set(key, { value, at: Date.now() });
    while (this.entries.size > MAX_ENTRIES) {
      const oldest = this.entries.keys().next().value as string;
      this.entries.delete(oldest);
    }
  }

  load(key: string, fetcher: () => Promise<T>): Promise<T> {
    const hit = this.fresh(key);
    if (hit) return Promise.resolve(hit.value);
    const running = this.inFlight.get(key);
    if (running) return running;
    const epoch = this.epoch;
    const generation = this.generations.get(key) ?? 0;
    const load = new Promise<T>((resolve) => resolve(fetcher())).then((value) => {
      if (this.epoch === epoch && (this.generations.get(key) ?? 0) === generation)
        this.set(key, value);
      return value;
    });
    this.inFlight.set(key, load);
    const settle = (): void => {
      if (this.inFlight.get(key) === load) this.inFlight.delete(key);
    };
    load.then(settle, settle);
    return load;
  }

  delete(key: string): void {
    this.generations.set(key, (this.generations.get(key) ?? 0) + 1);
    this.entries.delete(key);
    this.inFlight.delete(key);
  }

  deleteWhere(predicate: (key: string) => boolean): void {
    const keys = new Set([...this.entries.keys(), ...this.inFlight.keys()]);
    for (const key of keys) if (predicate(key)) this.delete(key);
  }

  clear(): void {
    this.epoch += 1;
    this.entries.clear();
    this.inFlight.clear();
    this.generations.clear();
  }
}

/** The key of a room in the request caches: the space, "/" and the room id. */
export const roomCacheKey = (space: string, room: string): string => `${space}/${room}`;

const roomDetailsCache = new TtlCache<unknown>();
const roomThreadsCache = new TtlCache<unknown>();
const roomNotificationsCache = new TtlCache<unknown>();

// The loads take the engine call as a parameter; the dashboard store passes
// its own request (with its options) for the room.
function roomLoad(cache: TtlCache<unknown>) {
  return <T>(space: string, room: string, fetch: () => Promise<T>): Promise<T> =>
    cache.load(roomCacheKey(space, room), fetch) as Promise<T>;
}

/** A room's details through the one-minute cache. */
export const getRoomCached = roomLoad(roomDetailsCache);
/** A room's first page of threads (no query) through the one-minute cache. */
export const listRoomThreadsCached = roomLoad(roomThreadsCache);
/** A room's notification settings through the one-minute cache. */
export const getRoomNotifications = roomLoad(roomNotificationsCache);

const inAnySpace = (room: string) => (key: string) => key.endsWith(`/${room}`);

/** Drops a room's cached details in every space. */
export function invalidateRoomDetails(room: string): void {
  roomDetailsCache.deleteWhere(inAnySpace(room));
}

/** Drops a room's cached thread lists in every space. */
export function invalidateRoomThreads(room: string): void {
  roomThreadsCache.deleteWhere(inAnySpace(room));
}

/** Stores a room's new settings; its threads' settings in that space are fetched again. */
export function setRoomNotificationsCache(space: string, room: string, value: unknown): void {
  const threadPrefix = `${space}/thread.${room}.`;
  const key = roomCacheKey(space, room);
  roomNotificationsCache.deleteWhere((cached) => cached.startsWith(threadPrefix));
  // A read still in flight predates the change: it must not overwrite it.
  roomNotificationsCache.delete(key);
  roomNotificationsCache.set(key, value);
}

/** Empties the three request caches (logout, space change, a fresh stream connection). */
export function clearTtlCaches(): void {
  roomDetailsCache.clear();
  roomThreadsCache.clear();
  roomNotificationsCache.clear();
}
