import "fake-indexeddb/auto";
import { IDBFactory } from "fake-indexeddb";
import { openDB } from "idb";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

type Cache = typeof import("./encryptedCache");

const SPACE = "space-1";
const ROOM = "room-1";
const DB_A = "ovela-cache:127.0.0.1:8787:agent-a";

interface TestEntry {
  global_index: number;
  sender: string;
  payload: { type: "message"; parts: { text: string }[] };
}

function entry(index: number, text = `message ${index}`, sender = "agent-b"): TestEntry {
  return { global_index: index, sender, payload: { type: "message", parts: [{ text }] } };
}

function range(from: number, to: number): TestEntry[] {
  return Array.from({ length: to - from + 1 }, (_, i) => entry(from + i));
}

const indexes = (room: { messages: { global_index: number }[] } | null) =>
  room?.messages.map((m) => m.global_index) ?? null;

/** A fresh page: the cache module loaded anew over the same browser storage. */
async function newPage(): Promise<Cache> {
  vi.resetModules();
  return import("./encryptedCache");
}

async function cacheDatabases(): Promise<string[]> {
  return (await indexedDB.databases()).flatMap((d) => (d.name ? [d.name] : [])).sort();
}

/** Every record of one store of a database, read past the cache. */
async function rawRecords(name: string, store: string): Promise<unknown[]> {
  const db = await openDB(name);
  try {
    return await db.getAll(store);
  } finally {
    db.close();
  }
}

let cache: Cache;
let warn: ReturnType<typeof vi.spyOn>;

beforeEach(async () => {
  globalThis.indexedDB = new IDBFactory();
  localStorage.clear();
  warn = vi.spyOn(console, "warn").mockImplementation(() => {});
  vi.spyOn(console, "info").mockImplementation(() => {});
  cache = await newPage();
  cache.bindEncryptedCache("agent-a", SPACE);
});

afterEach(() => {
  vi.useRealTimers();
});

describe("room entries", () => {
  it.each([
    {
      what: "700 confirmed entries keep the newest 500",
      list: range(1, 700),
      to: 700,
      stored: { from: 201, first: 201, last: 700, count: 500 },
    },
    {
      what: "entries above `to` and pending ones are left out",
      list: [...range(1, 10), entry(11), entry(12), entry(1e12 + 5), entry(1e12 + 6)],
      to: 10,
      stored: { from: 1, first: 1, last: 10, count: 10 },
    },
  ])("$what", async ({ list, to, stored }) => {
    cache.scheduleCacheRoom(SPACE, ROOM, list, to);
    const room = await cache.readCachedRoom(SPACE, ROOM);
    const got = indexes(room)!;
    expect({ from: room!.from, first: got[0], last: got.at(-1), count: got.length }).toEqual(
      stored,
    );
    expect(room!.to).toBe(to);
    expect(room!.messages[0]).toEqual(list.find((e) => e.global_index === stored.first));
  });

  it.each([
    { what: "older entries dropped", before: range(1, 10), after: range(5, 15) },
    {
      what: "gaps opened",
      before: range(1, 10),
      after: range(1, 10).filter((e) => e.global_index % 2),
    },
    { what: "newer entries dropped", before: range(1, 10), after: range(1, 4) },
    {
      what: "sparse indexes",
      before: range(1, 3),
      after: [1, 5, 6, 480, 999].map((i) => entry(i)),
    },
  ])("a rewrite leaves exactly the kept entries: $what", async ({ before, after }) => {
    cache.scheduleCacheRoom(SPACE, ROOM, before, 5000);
    await cache.flushCacheWrites();
    cache.scheduleCacheRoom(SPACE, ROOM, after, 5000);
    await cache.flushCacheWrites();
    const expected = after.map((e) => e.global_index);
    expect(indexes(await cache.readCachedRoom(SPACE, ROOM))).toEqual(expected);
    expect(await rawRecords(DB_A, "messages")).toHaveLength(expected.length);
  });

  it("a list of only pending entries deletes the stored room", async () => {
    cache.scheduleCacheRoom(SPACE, ROOM, range(1, 5), 5);
    await cache.flushCacheWrites();
    cache.scheduleCacheRoom(SPACE, ROOM, [entry(1e12 + 1), entry(1e12 + 2)], 5);
    expect(await cache.readCachedRoom(SPACE, ROOM)).toBeNull();
    expect(await rawRecords(DB_A, "messages")).toEqual([]);
    expect(await rawRecords(DB_A, "rooms")).toEqual([]);
  });

  it("a read right after a scheduled write sees it", async () => {
    cache.scheduleCacheRoom(SPACE, ROOM, range(1, 3), 3);
    expect(indexes(await cache.readCachedRoom(SPACE, ROOM))).toEqual([1, 2, 3]);
  });

  it("writes 400 ms after the last change, once per room, with the latest list", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "Date"] });
    const encrypt = vi.spyOn(crypto.subtle, "encrypt");
    cache.scheduleCacheRoom(SPACE, ROOM, range(1, 3), 3);
    await vi.advanceTimersByTimeAsync(300);
    cache.scheduleCacheRoom(SPACE, ROOM, range(1, 4), 4);
    await vi.advanceTimersByTimeAsync(399);
    expect(encrypt).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    await vi.waitFor(async () => expect(await rawRecords(DB_A, "messages")).toHaveLength(4));
    expect(encrypt).toHaveBeenCalledTimes(4);
  });

  it("stores sealed records, each with its own 12-byte IV, never the text", async () => {
    cache.scheduleCacheRoom(SPACE, ROOM, [entry(1, "secret plan"), entry(2, "secret plan")], 2);
    await cache.flushCacheWrites();
    const records = (await rawRecords(DB_A, "messages")) as { iv: Uint8Array; ct: Uint8Array }[];
    expect(records).toHaveLength(2);
    for (const r of records) {
      expect(r.iv).toHaveLength(12);
      expect(new TextDecoder().decode(r.ct)).not.toContain("secret");
    }
    expect(records[0]!.iv).not.toEqual(records[1]!.iv);
    expect(await rawRecords(DB_A, "rooms")).toEqual([
      { from: 1, to: 2, lastOpenedAt: expect.any(Number) },
    ]);
  });

  it("seals only entries that changed since the last write or read", async () => {
    cache.scheduleCacheRoom(SPACE, ROOM, range(1, 10), 10);
    await cache.flushCacheWrites();
    const encrypt = vi.spyOn(crypto.subtle, "encrypt");

    const edited = [...range(1, 4), entry(5, "edited"), ...range(6, 11)];
    cache.scheduleCacheRoom(SPACE, ROOM, edited, 11);
    await cache.flushCacheWrites();
    expect(encrypt).toHaveBeenCalledTimes(2);

    // A new page knows what it read, so writing the same list seals nothing.
    cache = await newPage();
    cache.bindEncryptedCache("agent-a", SPACE);
    const room = await cache.readCachedRoom(SPACE, ROOM);
    expect(room!.messages[4]).toEqual(entry(5, "edited"));
    encrypt.mockClear();
    cache.scheduleCacheRoom(SPACE, ROOM, room!.messages, room!.to);
    await cache.flushCacheWrites();
    expect(encrypt).not.toHaveBeenCalled();
    expect(indexes(await cache.readCachedRoom(SPACE, ROOM))).toEqual(
      range(1, 11).map((e) => e.global_index),
    );
  });

  it("a 51st room evicts the room opened longest ago", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "Date"], now: 1_000_000 });
    for (let r = 0; r < 50; r += 1) {
      cache.scheduleCacheRoom(SPACE, `room-${r}`, range(1, 2), 2);
      await cache.flushCacheWrites();
      vi.setSystemTime(Date.now() + 10);
    }
    // Opening room-0 makes room-1 the one opened longest ago.
    expect(await cache.readCachedRoom(SPACE, "room-0")).not.toBeNull();
    vi.setSystemTime(Date.now() + 10);
    cache.scheduleCacheRoom(SPACE, "room-50", range(1, 2), 2);
    await cache.flushCacheWrites();

    expect(await cache.readCachedRoom(SPACE, "room-1")).toBeNull();
    for (const kept of ["room-0", "room-2", "room-50"])
      expect(indexes(await cache.readCachedRoom(SPACE, kept))).toEqual([1, 2]);
    expect(await rawRecords(DB_A, "rooms")).toHaveLength(50);

    // The evicted room is written in full when it comes back.
    cache.scheduleCacheRoom(SPACE, "room-1", range(1, 2), 2);
    expect(indexes(await cache.readCachedRoom(SPACE, "room-1"))).toEqual([1, 2]);
  });

  it("drops a room and purges one sender's entries", async () => {
    const list = [entry(1, "a", "agent-x"), entry(2, "b", "agent-y"), entry(3, "c", "agent-x")];
    cache.scheduleCacheRoom(SPACE, ROOM, list, 3);
    cache.scheduleCacheRoom(SPACE, "room-2", range(1, 2), 2);
    await cache.flushCacheWrites();

    await cache.purgeSenderFromCache(SPACE, ROOM, "agent-x");
    expect(indexes(await cache.readCachedRoom(SPACE, ROOM))).toEqual([2]);
    await cache.dropCachedRoom(SPACE, "room-2");
    expect(await cache.readCachedRoom(SPACE, "room-2")).toBeNull();
  });

  it("keeps members and spaces apart", async () => {
    cache.scheduleCacheRoom(SPACE, ROOM, range(1, 2), 2);
    await cache.flushCacheWrites();
    expect(await cache.readCachedRoom("space-2", ROOM)).toBeNull();
    cache.bindEncryptedCache("agent-b", SPACE);
    expect(await cache.readCachedRoom(SPACE, ROOM)).toBeNull();
    cache.bindEncryptedCache("agent-a", SPACE);
    expect(indexes(await cache.readCachedRoom(SPACE, ROOM))).toEqual([1, 2]);
  });
});

describe("decryption failure", () => {
  it("a record sealed under another key answers null, deletes the database, and the cache starts afresh", async () => {
    cache.scheduleCacheRoom(SPACE, ROOM, range(1, 3), 3);
    await cache.flushCacheWrites();

    // The stored key changes (another browser profile's data, a lost key).
    const keys = await openDB("ovela-cache-keys");
    const other = await crypto.subtle.generateKey({ name: "AES-GCM", length: 256 }, false, [
      "encrypt",
      "decrypt",
    ]);
    await keys.put("keys", other, "room-messages");
    keys.close();
    cache = await newPage();
    cache.bindEncryptedCache("agent-a", SPACE);

    expect(await cache.readCachedRoom(SPACE, ROOM)).toBeNull();
    expect(await cacheDatabases()).not.toContain(DB_A);
    expect(warn).toHaveBeenCalledWith(
      "[idb-cache] a record did not decrypt, dropping the cache:",
      expect.anything(),
    );

    cache.scheduleCacheRoom(SPACE, ROOM, range(4, 5), 5);
    expect(indexes(await cache.readCachedRoom(SPACE, ROOM))).toEqual([4, 5]);
  });

  it("a damaged snapshot answers null and deletes the database", async () => {
    await cache.writeCacheRecord(SPACE, "rooms", "[1,2,3]");
    const db = await openDB(DB_A);
    const [record] = (await db.getAll("snapshots")) as { iv: Uint8Array; ct: Uint8Array }[];
    record!.ct[0]! ^= 0xff;
    await db.put("snapshots", record, [SPACE, "rooms"]);
    db.close();

    expect(await cache.readCacheRecord(SPACE, "rooms")).toBeNull();
    expect(await cacheDatabases()).not.toContain(DB_A);
    expect(warn).toHaveBeenCalledWith(
      "[idb-cache] a snapshot did not decrypt, dropping the cache:",
      expect.anything(),
    );
  });
});

describe("snapshots", () => {
  it.each([
    { what: "the same version", written: 1, asked: 1, data: { rooms: ["a"] }, found: true },
    { what: "null data", written: 1, asked: 1, data: null, found: true },
    { what: "another version", written: 1, asked: 2, data: { rooms: ["a"] }, found: false },
    { what: "data JSON cannot hold", written: 1, asked: 1, data: 10n, found: false },
  ])("$what: found $found", async ({ written, asked, data, found }) => {
    cache.writeSnapshot(SPACE, "rooms", written, data);
    const got = await cache.readSnapshot(SPACE, "rooms", asked);
    expect(got).toEqual(found ? { data, at: expect.any(Number) } : null);
  });

  it("is written only for the bound space", async () => {
    cache.writeSnapshot("space-2", "rooms", 1, ["x"]);
    expect(await cache.readSnapshot("space-2", "rooms", 1)).toBeNull();
  });

  it("a snapshot write queued before an unbinding is dropped", async () => {
    cache.writeSnapshot(SPACE, "agents", 1, ["agent-a"]);
    cache.bindEncryptedCache(null, null);
    cache.bindEncryptedCache("agent-a", SPACE);
    expect(await cache.readSnapshot(SPACE, "agents", 1)).toBeNull();
  });

  it("is written 400 ms after the last call, and at once when the page is hidden", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "Date"] });
    cache.writeSnapshot(SPACE, "agents", 1, ["first"]);
    await vi.advanceTimersByTimeAsync(400);
    await vi.waitFor(async () => expect(await rawRecords(DB_A, "snapshots")).toHaveLength(1));

    cache.writeSnapshot(SPACE, "schedules", 1, []);
    window.dispatchEvent(new Event("pagehide"));
    await vi.waitFor(async () => expect(await rawRecords(DB_A, "snapshots")).toHaveLength(2));
  });

  it("drops one space's snapshots or all of them", async () => {
    await cache.writeCacheRecord(SPACE, "rooms", "1");
    await cache.writeCacheRecord("space-2", "rooms", "2");
    await cache.dropCachedSnapshots(SPACE);
    expect(await cache.readCacheRecord(SPACE, "rooms")).toBeNull();
    expect(await cache.readCacheRecord("space-2", "rooms")).toBe("2");
    await cache.dropAllCachedSnapshots();
    expect(await cache.readCacheRecord("space-2", "rooms")).toBeNull();
  });
});

describe("clearing", () => {
  it("wipe deletes the key and every cache database of the browser", async () => {
    cache.scheduleCacheRoom(SPACE, ROOM, range(1, 2), 2);
    await cache.flushCacheWrites();
    cache.bindEncryptedCache("agent-b", "space-2");
    await cache.writeCacheRecord("space-2", "rooms", "[]");
    expect(await cacheDatabases()).toEqual([
      "ovela-cache-keys",
      DB_A,
      "ovela-cache:127.0.0.1:8787:agent-b",
    ]);

    await cache.wipeEncryptedCache();
    expect(await cacheDatabases()).toEqual([]);
    expect(localStorage.getItem("ovela_cache_dbs")).toBeNull();
    expect(cache.cachedSpace()).toBeNull();
  });

  it("purging a space deletes the databases last bound to it, and only those", async () => {
    await cache.writeCacheRecord(SPACE, "rooms", "a");
    cache.bindEncryptedCache("agent-b", "space-2");
    await cache.writeCacheRecord("space-2", "rooms", "b");
    cache.bindEncryptedCache("agent-c", "space-3");
    await cache.writeCacheRecord("space-3", "rooms", "c");
    // The member switches space; its database is still recorded under space-3.
    cache.bindEncryptedCache("agent-c", "space-1");

    await cache.purgeCachedSpace("space-3");
    expect(await cacheDatabases()).toEqual([
      "ovela-cache-keys",
      DB_A,
      "ovela-cache:127.0.0.1:8787:agent-b",
      "ovela-cache:127.0.0.1:8787:agent-c",
    ]);
    expect(await cache.readCacheRecord("space-3", "rooms")).toBeNull();

    await cache.purgeCachedSpace(SPACE);
    expect(await cacheDatabases()).not.toContain(DB_A);
    expect(JSON.parse(localStorage.getItem("ovela_cache_dbs")!)).not.toHaveProperty(DB_A);
  });

  it("a new generation starts at every unbinding, and the space follows the binding", () => {
    const before = cache.cacheGeneration();
    cache.bindEncryptedCache("agent-a", "space-2");
    expect(cache.cachedSpace()).toBe("space-2");
    expect(cache.cacheGeneration()).toBe(before);
    cache.unbindEncryptedCache();
    expect(cache.cachedSpace()).toBeNull();
    expect(cache.cacheGeneration()).toBe(before + 1);
  });
});

describe("the key", () => {
  it("two pages opening at once share one key", async () => {
    const first = cache;
    const second = await newPage();
    second.bindEncryptedCache("agent-a", SPACE);
    first.scheduleCacheRoom(SPACE, ROOM, range(1, 2), 2);
    second.scheduleCacheRoom(SPACE, "room-2", range(1, 3), 3);
    await Promise.all([first.flushCacheWrites(), second.flushCacheWrites()]);

    expect(indexes(await first.readCachedRoom(SPACE, "room-2"))).toEqual([1, 2, 3]);
    expect(indexes(await second.readCachedRoom(SPACE, ROOM))).toEqual([1, 2]);
    expect(await rawRecords("ovela-cache-keys", "keys")).toHaveLength(1);
  });

  it("without IndexedDB the cache is off: reads miss, writes do nothing", async () => {
    // @ts-expect-error the browser may have no database at all
    delete globalThis.indexedDB;
    cache = await newPage();
    cache.bindEncryptedCache("agent-a", SPACE);
    cache.scheduleCacheRoom(SPACE, ROOM, range(1, 2), 2);
    await cache.flushCacheWrites();
    expect(await cache.readCachedRoom(SPACE, ROOM)).toBeNull();
    await expect(cache.wipeEncryptedCache()).resolves.toBeUndefined();
  });
});
