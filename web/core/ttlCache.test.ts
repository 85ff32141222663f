import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  TtlCache,
  clearTtlCaches,
  getRoomCached,
  getRoomNotifications,
  invalidateRoomDetails,
  invalidateRoomThreads,
  listRoomThreadsCached,
  setRoomNotificationsCache,
} from "./ttlCache";

/** A fetch that resolves when told to, counting its calls. */
function deferredFetch<T>() {
  const resolvers: ((value: T) => void)[] = [];
  const fetch = vi.fn(() => new Promise<T>((resolve) => resolvers.push(resolve)));
  return { fetch, resolve: (value: T, call = 0) => resolvers[call]!(value) };
}

beforeEach(() => {
  vi.useFakeTimers();
  clearTtlCaches();
});

afterEach(() => {
  vi.useRealTimers();
});

describe("TtlCache", () => {
  it("reuses a stored answer for 60000 ms, then fetches again", async () => {
    const cache = new TtlCache<string>();
    const fetch = vi.fn(async () => "room");
    await cache.load("s/r", fetch);
    vi.advanceTimersByTime(59999);
    expect(await cache.load("s/r", fetch)).toBe("room");
    expect(fetch).toHaveBeenCalledTimes(1);
    vi.advanceTimersByTime(1);
    expect(cache.get("s/r")).toBeUndefined();
    await cache.load("s/r", fetch);
    expect(fetch).toHaveBeenCalledTimes(2);
  });

  it("shares one load in flight per key", async () => {
    const cache = new TtlCache<string>();
    const { fetch, resolve } = deferredFetch<string>();
    const a = cache.load("s/r", fetch);
    const b = cache.load("s/r", fetch);
    resolve("room");
    expect(await Promise.all([a, b])).toEqual(["room", "room"]);
    expect(fetch).toHaveBeenCalledTimes(1);
  });

  it.each([
    { what: "delete", invalidate: (c: TtlCache<string>) => c.delete("s/r") },
    { what: "deleteWhere", invalidate: (c: TtlCache<string>) => c.deleteWhere((k) => k === "s/r") },
    { what: "clear", invalidate: (c: TtlCache<string>) => c.clear() },
  ])("an answer that arrives after $what is returned but not stored", async ({ invalidate }) => {
    const cache = new TtlCache<string>();
    const { fetch, resolve } = deferredFetch<string>();
    const load = cache.load("s/r", fetch);
    invalidate(cache);
    resolve("old");
    expect(await load).toBe("old");
    expect(cache.get("s/r")).toBeUndefined();
  });

  it("stores no failure and lets the next load try again", async () => {
    const cache = new TtlCache<string>();
    await expect(cache.load("k", () => Promise.reject(new Error("503")))).rejects.toThrow("503");
    expect(await cache.load("k", async () => "ok")).toBe("ok");
  });

  it("holds at most 100 entries, dropping the least recently set", () => {
    const cache = new TtlCache<number>();
    for (let i = 0; i < 101; i += 1) cache.set(`k${i}`, i);
    expect(cache.get("k0")).toBeUndefined();
    cache.set("k1", 1);
    cache.set("k101", 101);
    expect(cache.get("k1")).toBe(1);
    expect(cache.get("k2")).toBeUndefined();
  });
});

describe("room request caches", () => {
  it("a details load that resolves after invalidateRoomDetails is returned but not stored", async () => {
    const { fetch, resolve } = deferredFetch<string>();
    const load = getRoomCached("s1", "r1", fetch);
    invalidateRoomDetails("r1");
    resolve("stale");
    expect(await load).toBe("stale");
    expect(await getRoomCached("s1", "r1", async () => "fresh")).toBe("fresh");
  });

  it.each([
    { what: "details", load: getRoomCached, invalidate: invalidateRoomDetails },
    { what: "threads", load: listRoomThreadsCached, invalidate: invalidateRoomThreads },
  ])(
    "invalidating a room's $what drops it in every space, and only that room",
    async ({ load, invalidate }) => {
      for (const key of [
        ["s1", "r1"],
        ["s2", "r1"],
        ["s1", "xr1"],
      ] as const)
        await load(key[0], key[1], async () => "cached");
      invalidate("r1");
      const again = async (space: string, room: string) => load(space, room, async () => "fetched");
      expect(await again("s1", "r1")).toBe("fetched");
      expect(await again("s2", "r1")).toBe("fetched");
      expect(await again("s1", "xr1")).toBe("cached");
    },
  );

  it("setRoomNotificationsCache drops that room's threads in that space only", async () => {
    const keys = [
      ["s1", "thread.r1.5"],
      ["s1", "thread.r10.5"],
      ["s2", "thread.r1.5"],
      ["s1", "r2"],
    ] as const;
    for (const [space, room] of keys) await getRoomNotifications(space, room, async () => "cached");
    setRoomNotificationsCache("s1", "r1", { muted: true });
    const now = async (space: string, room: string) =>
      getRoomNotifications(space, room, async () => "fetched");
    expect(await now("s1", "r1")).toEqual({ muted: true });
    expect(await now("s1", "thread.r1.5")).toBe("fetched");
    expect(await now("s1", "thread.r10.5")).toBe("cached");
    expect(await now("s2", "thread.r1.5")).toBe("cached");
    expect(await now("s1", "r2")).toBe("cached");
  });

  it("new settings are not overwritten by a read that was in flight", async () => {
    const { fetch, resolve } = deferredFetch<unknown>();
    const read = getRoomNotifications("s1", "r1", fetch);
    setRoomNotificationsCache("s1", "r1", { muted: true });
    resolve({ muted: false });
    await read;
    expect(await getRoomNotifications("s1", "r1", async () => "fetched")).toEqual({ muted: true });
  });

  it("clearTtlCaches empties all three", async () => {
    await getRoomCached("s", "r", async () => "cached");
    await listRoomThreadsCached("s", "r", async () => "cached");
    await getRoomNotifications("s", "r", async () => "cached");
    clearTtlCaches();
    for (const load of [getRoomCached, listRoomThreadsCached, getRoomNotifications])
      expect(await load("s", "r", async () => "fetched")).toBe("fetched");
  });
});
