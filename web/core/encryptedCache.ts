// The encrypted local cache: recent entries of recently opened rooms and a
// few lists, kept in the browser database so that a room or the dashboard
// shows something at once after a restart. Every record that could reveal
// content is sealed with AES-GCM under one non-extractable key that the
// browser generates and keeps, so the data is useless outside this profile.
//
// One database per member; all database work runs on one serial queue;
// writes are debounced; a record that does not decrypt throws the whole
// database away. The cache never raises to its callers: a failure is a miss
// or a skipped write, logged as a warning.

import { deleteDB, openDB, type DBSchema, type IDBPDatabase } from "idb";
import {
  entriesToStore,
  fingerprint,
  readSnapshotText,
  snapshotText,
  type CacheableEntry,
  type Snapshot,
} from "./cacheRules";
import { engineHost } from "./engineHost";
import { logger } from "./logger";

const TAG = "idb-cache";
const KEY_DB = "ovela-cache-keys";
const KEY_STORE = "keys";
const KEY_ID = "room-messages";
const DB_PREFIX = "ovela-cache:";
const DB_VERSION = 3;
const ROOM_LIMIT = 50;
const WRITE_DEBOUNCE_MS = 400;
const DB_MAP_KEY = "ovela_cache_dbs";

interface SealedRecord {
  iv: Uint8Array<ArrayBuffer>;
  ct: Uint8Array<ArrayBuffer>;
}

interface RoomRecord {
  from: number;
  to: number;
  lastOpenedAt: number;
}

interface CacheSchema extends DBSchema {
  messages: { key: [string, string, number]; value: SealedRecord };
  rooms: { key: [string, string]; value: RoomRecord };
  snapshots: { key: [string, string]; value: SealedRecord };
}

interface KeySchema extends DBSchema {
  keys: { key: string; value: CryptoKey };
}

type CacheDb = IDBPDatabase<CacheSchema>;

interface OpenCache {
  db: CacheDb;
  key: CryptoKey;
}

interface Binding {
  readonly name: string;
  space: string | null;
  /** The open database and key, or null when the cache is off; made on first use. */
  db: Promise<OpenCache | null> | null;
  conn: CacheDb | null;
  closed: boolean;
}

interface PendingRoom {
  space: string;
  room: string;
  messages: CacheableEntry[];
  to: number;
}

interface PendingSnapshot {
  space: string;
  name: string;
  text: string;
  generation: number;
}

export interface CachedRoom<E extends CacheableEntry = CacheableEntry> {
  messages: E[];
  from: number;
  to: number;
}

/** A record that does not decrypt: a changed key or a damaged record. */
class SealError extends Error {
  constructor(readonly reason: unknown) {
    super("record did not decrypt");
  }
}

// ---------------------------------------------------------------------------
// Module state

let binding: Binding | null = null;
let generation = 0;
let keyPromise: Promise<CryptoKey | null> | null = null;
/** Per room, the fingerprint by global index of what the database holds. */
const memo = new Map<string, Map<number, string>>();
const pendingRooms = new Map<string, PendingRoom>();
let roomTimer: ReturnType<typeof setTimeout> | undefined;
const pendingSnapshots = new Map<string, PendingSnapshot>();
let snapshotTimer: ReturnType<typeof setTimeout> | undefined;
let snapshotListeners = false;

/** A promise chain: each job starts when the previous one settled. */
function serialQueue(): <T>(job: () => Promise<T>) => Promise<T> {
  let tail: Promise<unknown> = Promise.resolve();
  return (job) => {
    const run = tail.then(job);
    tail = run.then(
      () => undefined,
      () => undefined,
    );
    return run;
  };
}

const onQueue = serialQueue();
const onKeyQueue = serialQueue();

const roomKey = (space: string, room: string): string => `${space}\u0000${room}`;

function roomRange(space: string, room: string): IDBKeyRange {
  return IDBKeyRange.bound([space, room, -Infinity], [space, room, Infinity]);
}

// ---------------------------------------------------------------------------
// The key

function cacheAvailable(): boolean {
  return (
    typeof indexedDB !== "undefined" &&
    typeof crypto !== "undefined" &&
    typeof crypto.subtle !== "undefined"
  );
}

function isUnreadableKeyError(err: unknown): boolean {
  const name = (err as { name?: unknown } | null)?.name;
  return name === "DataError" || name === "DataCloneError";
}

async function readStoredKey(db: IDBPDatabase<KeySchema>): Promise<CryptoKey | null> {
  try {
    return (await db.get(KEY_STORE, KEY_ID)) ?? null;
  } catch (err) {
    if (!isUnreadableKeyError(err)) throw err;
    logger.warn(TAG, "stored cache key unreadable, making a new one:", err);
    await db.delete(KEY_STORE, KEY_ID);
    return null;
  }
}

async function loadCacheKey(): Promise<CryptoKey> {
  const db = await openDB<KeySchema>(KEY_DB, 1, {
    upgrade(upgrading) {
      upgrading.createObjectStore(KEY_STORE);
    },
  });
  try {
    const stored = await readStoredKey(db);
    if (stored) return stored;
    const fresh = await crypto.subtle.generateKey({ name: "AES-GCM", length: 256 }, false, [
      "encrypt",
      "decrypt",
    ]);
    try {
      await db.add(KEY_STORE, fresh, KEY_ID);
      return fresh;
    } catch {
      // Another tab stored its key first: use that one.
      const theirs = await readStoredKey(db);
      if (theirs) return theirs;
      throw new Error("cache key not stored");
    }
  } finally {
    db.close();
  }
}

/** The page's cache key, or null when the cache is off; loaded once until forgotten. */
function cacheKey(): Promise<CryptoKey | null> {
  if (!cacheAvailable()) return Promise.resolve(null);
  keyPromise ??= onKeyQueue(loadCacheKey).catch((err: unknown) => {
    logger.warn(TAG, "no cache key, running without the cache:", err);
    return null;
  });
  return keyPromise;
}

// ---------------------------------------------------------------------------
// Sealing

const encoder = new TextEncoder();
const decoder = new TextDecoder();

async function seal(key: CryptoKey, text: string): Promise<SealedRecord> {
  const iv = crypto.getRandomValues(new Uint8Array(12));
  const ct = await crypto.subtle.encrypt({ name: "AES-GCM", iv }, key, encoder.encode(text));
  // Both arrays view one buffer, which the database stores and reads once.
  const bytes = new Uint8Array(iv.length + ct.byteLength);
  bytes.set(iv);
  bytes.set(new Uint8Array(ct), iv.length);
  return { iv: bytes.subarray(0, iv.length), ct: bytes.subarray(iv.length) };
}

async function unseal(key: CryptoKey, record: SealedRecord): Promise<string> {
  let plain: ArrayBuffer;
  try {
    plain = await crypto.subtle.decrypt({ name: "AES-GCM", iv: record.iv }, key, record.ct);
  } catch (err) {
    throw new SealError(err);
  }
  return decoder.decode(plain);
}

// ---------------------------------------------------------------------------
// The database list in local storage (name -> space last bound)

function readDatabaseMap(): Map<string, string | null> {
  const map = new Map<string, string | null>();
  try {
    const raw = localStorage.getItem(DB_MAP_KEY);
    const value: unknown = raw === null ? null : JSON.parse(raw);
    if (typeof value === "object" && value !== null && !Array.isArray(value)) {
      for (const [name, space] of Object.entries(value)) {
        if (typeof space === "string" || space === null) map.set(name, space);
      }
    }
  } catch {
    // unreadable: treated as empty
  }
  return map;
}

function writeDatabaseMap(map: Map<string, string | null>): void {
  try {
    if (map.size === 0) localStorage.removeItem(DB_MAP_KEY);
    else localStorage.setItem(DB_MAP_KEY, JSON.stringify(Object.fromEntries(map)));
  } catch {
    // storage unavailable: the list is only a hint for clean-up
  }
}

function recordDatabase(name: string, space: string | null): void {
  const map = readDatabaseMap();
  if (!map.has(name) || (space !== null && map.get(name) !== space)) {
    map.set(name, space);
    writeDatabaseMap(map);
  }
}

// ---------------------------------------------------------------------------
// Binding and opening

function newBinding(name: string, space: string | null): Binding {
  return { name, space, db: null, conn: null, closed: false };
}

function closeBinding(b: Binding): void {
  b.closed = true;
  b.conn?.close();
  b.conn = null;
  b.db = null;
}

function unbind(): void {
  generation += 1;
  const old = binding;
  binding = null;
  memo.clear();
  pendingRooms.clear();
  clearTimeout(roomTimer);
  roomTimer = undefined;
  if (old) closeBinding(old);
}

async function openCacheDb(b: Binding): Promise<OpenCache | null> {
  recordDatabase(b.name, b.space);
  const key = await cacheKey();
  if (!key || b.closed) return null;
  try {
    let db: CacheDb | undefined;
    const forget = (): void => {
      db?.close();
      if (db && b.conn === db) {
        b.conn = null;
        b.db = null;
        if (binding === b) memo.clear();
      }
    };
    db = await openDB<CacheSchema>(b.name, DB_VERSION, {
      upgrade(upgrading, oldVersion, newVersion) {
        for (const store of [...upgrading.objectStoreNames]) upgrading.deleteObjectStore(store);
        upgrading.createObjectStore("messages");
        upgrading.createObjectStore("rooms");
        upgrading.createObjectStore("snapshots");
        if (oldVersion !== 0)
          logger.info(TAG, `schema ${oldVersion} -> ${newVersion ?? DB_VERSION}, cache dropped`);
      },
      // Another tab needs a newer version, or deletes the database.
      blocking: forget,
      terminated: forget,
    });
    if (b.closed) {
      db.close();
      return null;
    }
    b.conn = db;
    return { db, key };
  } catch (err) {
    logger.warn(TAG, "open failed, running without the cache:", err);
    return null;
  }
}

/**
 * Queues a job on the bound database. The job runs only while the binding it
 * was queued for is still current and its database is open; otherwise the
 * answer is `miss`.
 */
function onBoundDb<T>(miss: T, job: (open: OpenCache, b: Binding) => Promise<T>): Promise<T> {
  const b = binding;
  if (!b) return Promise.resolve(miss);
  return onQueue(async () => {
    if (binding !== b) return miss;
    b.db ??= openCacheDb(b);
    const open = await b.db;
    if (!open || binding !== b) return miss;
    return job(open, b);
  });
}

/**
 * Deletes a binding's database. Unbinds at once when it is still bound; the
 * deletion itself must run on the queue. With `rebind`, binds the same name
 * again when nothing else was bound meanwhile, so the cache comes back empty.
 */
function deleteBoundDatabase(b: Binding, rebind: boolean): () => Promise<void> {
  if (binding === b) unbind();
  else closeBinding(b);
  const after = generation;
  return async () => {
    await deleteNamed(b.name);
    if (rebind && binding === null && generation === after) binding = newBinding(b.name, b.space);
  };
}

async function readFailed(
  err: unknown,
  b: Binding,
  undecryptable: string,
  other: string,
): Promise<null> {
  if (err instanceof SealError && binding === b) {
    logger.warn(TAG, undecryptable, err.reason);
    await deleteBoundDatabase(b, true)();
  } else {
    logger.warn(TAG, other, err instanceof SealError ? err.reason : err);
  }
  return null;
}

/** Binds the cache to a member (null: no cache) and space; opens nothing yet. */
export function bindEncryptedCache(agentId: string | null, space: string | null): void {
  const name = agentId === null ? null : `${DB_PREFIX}${engineHost()}:${agentId}`;
  if (name === (binding?.name ?? null)) {
    if (binding) binding.space = space;
    return;
  }
  unbind();
  if (name !== null) binding = newBinding(name, space);
}

/** Unbinds and forgets the key handle (the member was signed out elsewhere). */
export function unbindEncryptedCache(): void {
  unbind();
  keyPromise = null;
}

/** The space of the current binding, or null. */
export function cachedSpace(): string | null {
  return binding?.space ?? null;
}

/** Raised at every unbinding; delayed work compares it to know it is still wanted. */
export function cacheGeneration(): number {
  return generation;
}

async function listCacheDatabases(): Promise<string[]> {
  try {
    const all = (await indexedDB.databases?.()) ?? [];
    return all.flatMap((info) => (info.name?.startsWith(DB_PREFIX) ? [info.name] : []));
  } catch {
    return [];
  }
}

async function deleteNamed(name: string): Promise<void> {
  try {
    await deleteDB(name);
  } catch (err) {
    logger.warn(TAG, "delete failed:", err);
  }
}

/** Deletes the key and every cache database of this browser (a local logout). */
export async function wipeEncryptedCache(): Promise<void> {
  keyPromise = null;
  if (typeof indexedDB === "undefined") {
    unbind();
    return;
  }
  const keyDeleted = onKeyQueue(() => deleteNamed(KEY_DB));
  const deleteBound = binding ? deleteBoundDatabase(binding, false) : null;
  await onQueue(async () => {
    await deleteBound?.();
    const names = new Set([...readDatabaseMap().keys(), ...(await listCacheDatabases())]);
    for (const name of names) await deleteNamed(name);
    writeDatabaseMap(new Map());
  });
  await keyDeleted;
}

/** Drops everything cached for a space (an organisation that left the list). */
export async function purgeCachedSpace(space: string): Promise<void> {
  for (const [key, write] of pendingSnapshots)
    if (write.space === space) pendingSnapshots.delete(key);
  const dropped = dropCachedSnapshots(space);
  if (typeof indexedDB === "undefined") return;
  const deleteBound =
    binding && binding.space === space ? deleteBoundDatabase(binding, true) : null;
  const deleted = onQueue(async () => {
    await deleteBound?.();
    const map = readDatabaseMap();
    for (const [name, recorded] of map) {
      if (recorded !== space || name === binding?.name) continue;
      await deleteNamed(name);
      map.delete(name);
    }
    writeDatabaseMap(map);
  });
  await Promise.all([dropped, deleted]);
}

// ---------------------------------------------------------------------------
// Room entries

interface StoredRoom {
  messages: CacheableEntry[];
  /** The JSON text of each entry, as stored. */
  texts: string[];
  from: number;
  to: number;
}

/** Parts a room is read in, so that opening one part overlaps reading the next. */
const READ_PARTS = 10;

/** Key ranges that together cover a room, split evenly over [from, to]. */
function readRanges(space: string, room: string, from: number, to: number): IDBKeyRange[] {
  const step = Math.max(1, Math.ceil((to - from + 1) / READ_PARTS));
  const ranges: IDBKeyRange[] = [];
  let lower = -Infinity;
  for (let cut = from + step; cut <= to; cut += step) {
    ranges.push(IDBKeyRange.bound([space, room, lower], [space, room, cut], false, true));
    lower = cut;
  }
  ranges.push(IDBKeyRange.bound([space, room, lower], [space, room, Infinity]));
  return ranges;
}

async function loadRoom(open: OpenCache, space: string, room: string): Promise<StoredRoom | null> {
  const tx = open.db.transaction(["rooms", "messages"]);
  const record = await tx.objectStore("rooms").get([space, room]);
  if (!record) return null;
  const messages = tx.objectStore("messages");
  const parts = readRanges(space, room, record.from, record.to).map(async (range) => {
    const sealed = await messages.getAll(range);
    return Promise.all(sealed.map((r) => unseal(open.key, r)));
  });
  const [opened] = await Promise.all([Promise.all(parts), tx.done]);
  // Records sort by global index within the room, so the entries come ascending.
  const texts = opened.flat();
  if (texts.length === 0) return null;
  return {
    messages: texts.map((text) => JSON.parse(text) as CacheableEntry),
    texts,
    from: record.from,
    to: record.to,
  };
}

/** A room as stored; a failure is a miss, and a record that does not decrypt drops the database. */
async function readRoomOrMiss(
  open: OpenCache,
  b: Binding,
  space: string,
  room: string,
): Promise<StoredRoom | null> {
  try {
    return await loadRoom(open, space, room);
  } catch (err) {
    return readFailed(
      err,
      b,
      "a record did not decrypt, dropping the cache:",
      "read failed, treated as a miss:",
    );
  }
}

/** Remembers what the database holds for a room, while the binding is still the same. */
function rememberStored(b: Binding, space: string, room: string, stored: StoredRoom): void {
  if (binding !== b) return;
  const prints = new Map<number, string>();
  stored.messages.forEach((entry, i) =>
    prints.set(entry.global_index, fingerprint(stored.texts[i]!)),
  );
  memo.set(roomKey(space, room), prints);
}

/**
 * Key ranges that cover every record of a room except the given indexes:
 * below the first, above the last and the gaps between them. Deleting them
 * needs no read of what is stored.
 */
function outsideRanges(space: string, room: string, kept: number[]): IDBKeyRange[] {
  const sorted = [...kept].sort((a, b) => a - b);
  const first = sorted[0]!;
  const last = sorted[sorted.length - 1]!;
  const ranges = [
    IDBKeyRange.bound([space, room, -Infinity], [space, room, first], false, true),
    IDBKeyRange.bound([space, room, last], [space, room, Infinity], true, false),
  ];
  for (let i = 1; i < sorted.length; i += 1) {
    const below = sorted[i - 1]!;
    const above = sorted[i]!;
    // Indexes are whole numbers: neighbours leave no gap.
    if (above - below > 1)
      ranges.push(IDBKeyRange.bound([space, room, below], [space, room, above], true, true));
  }
  return ranges;
}

async function deleteRoomRecords(db: CacheDb, space: string, room: string): Promise<void> {
  const tx = db.transaction(["messages", "rooms"], "readwrite");
  await Promise.all([
    tx.objectStore("messages").delete(roomRange(space, room)),
    tx.objectStore("rooms").delete([space, room]),
    tx.done,
  ]);
}

/** Deletes the rooms opened longest ago until at most `ROOM_LIMIT` remain. */
async function enforceRoomLimit(db: CacheDb): Promise<void> {
  const tx = db.transaction(["messages", "rooms"], "readwrite");
  const rooms = tx.objectStore("rooms");
  const messages = tx.objectStore("messages");
  const [keys, records] = await Promise.all([rooms.getAllKeys(), rooms.getAll()]);
  const oldestFirst = keys
    .map((key, i) => ({ key, at: records[i]!.lastOpenedAt }))
    .sort((a, b) => a.at - b.at);
  const work: Promise<unknown>[] = [];
  for (const { key } of oldestFirst.slice(0, Math.max(0, oldestFirst.length - ROOM_LIMIT))) {
    const [space, room] = key;
    memo.delete(roomKey(space, room));
    work.push(rooms.delete(key), messages.delete(roomRange(space, room)));
  }
  await Promise.all([...work, tx.done]);
}

async function writeRoom(open: OpenCache, b: Binding, write: PendingRoom): Promise<void> {
  const { space, room, to } = write;
  const key = roomKey(space, room);
  try {
    const kept = entriesToStore(write.messages, to);
    if (kept.length === 0) {
      memo.delete(key);
      await deleteRoomRecords(open.db, space, room);
      return;
    }
    // Fingerprint every kept entry; seal only the changed ones, before the
    // transaction opens (a transaction closes when it waits on anything else).
    const known = memo.get(key);
    const prints = new Map<number, string>();
    const changed: { index: number; text: string }[] = [];
    for (const entry of kept) {
      const text = JSON.stringify(entry);
      const print = fingerprint(text);
      prints.set(entry.global_index, print);
      if (known?.get(entry.global_index) !== print)
        changed.push({ index: entry.global_index, text });
    }
    const sealed = await Promise.all(changed.map((c) => seal(open.key, c.text)));

    const tx = open.db.transaction(["messages", "rooms"], "readwrite");
    const messages = tx.objectStore("messages");
    const rooms = tx.objectStore("rooms");
    const work: Promise<unknown>[] = outsideRanges(space, room, [...prints.keys()]).map((r) =>
      messages.delete(r),
    );
    changed.forEach((c, i) => work.push(messages.put(sealed[i]!, [space, room, c.index])));
    work.push(
      rooms.put({ from: kept[0]!.global_index, to, lastOpenedAt: Date.now() }, [space, room]),
    );
    const roomCount = rooms.count();
    await Promise.all([...work, roomCount, tx.done]);

    if (binding === b) memo.set(key, prints);
    if ((await roomCount) > ROOM_LIMIT) await enforceRoomLimit(open.db);
  } catch (err) {
    memo.delete(key);
    logger.warn(TAG, "write failed, cache left as it was:", err);
  }
}

/** Reads a room's stored entries (ascending global index) with `from` and `to`, or null. */
export function readCachedRoom<E extends CacheableEntry = CacheableEntry>(
  space: string,
  room: string,
): Promise<CachedRoom<E> | null> {
  void flushCacheWrites();
  return new Promise((answer) => {
    const job = onBoundDb(null, async (open, b) => {
      const stored = await readRoomOrMiss(open, b, space, room);
      if (!stored) return null;
      // The caller has its answer; the fingerprints and the opening time (a
      // hint for eviction) are kept before the next job starts.
      answer({ messages: stored.messages as E[], from: stored.from, to: stored.to });
      try {
        await open.db.put("rooms", { from: stored.from, to: stored.to, lastOpenedAt: Date.now() }, [
          space,
          room,
        ]);
      } catch {
        // ignored: the room is only evicted a little earlier
      }
      rememberStored(b, space, room, stored);
      return null;
    });
    void job.then(answer, () => answer(null));
  });
}

/** Remembers a room's entries for the next write (debounced, coalesced per room). */
export function scheduleCacheRoom(
  space: string,
  room: string,
  messages: readonly CacheableEntry[],
  to: number,
): void {
  if (!binding) return;
  pendingRooms.set(roomKey(space, room), { space, room, messages: [...messages], to });
  clearTimeout(roomTimer);
  roomTimer = setTimeout(() => void flushCacheWrites(), WRITE_DEBOUNCE_MS);
}

/** Starts the pending room writes now; resolves when they are done. */
export function flushCacheWrites(): Promise<void> {
  clearTimeout(roomTimer);
  roomTimer = undefined;
  if (pendingRooms.size === 0) return Promise.resolve();
  const writes = [...pendingRooms.values()];
  pendingRooms.clear();
  return onBoundDb(undefined, async (open, b) => {
    for (const write of writes) await writeRoom(open, b, write);
  });
}

/** Removes a room from the cache. */
export function dropCachedRoom(space: string, room: string): Promise<void> {
  const key = roomKey(space, room);
  pendingRooms.delete(key);
  return onBoundDb(undefined, async (open) => {
    memo.delete(key);
    try {
      await deleteRoomRecords(open.db, space, room);
    } catch (err) {
      logger.warn(TAG, "drop failed:", err);
    }
  });
}

/** Removes one sender's entries from a room (a member removed from it). */
export function purgeSenderFromCache(space: string, room: string, agentId: string): Promise<void> {
  const pending = pendingRooms.get(roomKey(space, room));
  if (pending) pending.messages = pending.messages.filter((entry) => entry.sender !== agentId);
  return onBoundDb(undefined, async (open, b) => {
    const stored = await readRoomOrMiss(open, b, space, room);
    if (!stored?.messages.some((entry) => entry.sender === agentId)) return;
    rememberStored(b, space, room, stored);
    const messages = stored.messages.filter((entry) => entry.sender !== agentId);
    await writeRoom(open, b, { space, room, messages, to: stored.to });
  });
}

// ---------------------------------------------------------------------------
// Snapshots

/** A snapshot's decrypted text, or null. */
export function readCacheRecord(space: string, name: string): Promise<string | null> {
  return onBoundDb(null, async (open, b) => {
    try {
      const record = await open.db.get("snapshots", [space, name]);
      return record ? await unseal(open.key, record) : null;
    } catch (err) {
      return readFailed(
        err,
        b,
        "a snapshot did not decrypt, dropping the cache:",
        "snapshot read failed, treated as a miss:",
      );
    }
  });
}

export function writeCacheRecord(space: string, name: string, text: string): Promise<void> {
  return onBoundDb(undefined, async (open) => {
    try {
      const sealed = await seal(open.key, text);
      await open.db.put("snapshots", sealed, [space, name]);
    } catch (err) {
      logger.warn(TAG, "snapshot write failed, cache left as it was:", err);
    }
  });
}

export function deleteCacheRecord(space: string, name: string): Promise<void> {
  return onBoundDb(undefined, async (open) => {
    try {
      await open.db.delete("snapshots", [space, name]);
    } catch (err) {
      logger.warn(TAG, "snapshot delete failed:", err);
    }
  });
}

function dropSnapshots(range: IDBKeyRange | null): Promise<void> {
  return onBoundDb(undefined, async (open) => {
    try {
      if (range) await open.db.delete("snapshots", range);
      else await open.db.clear("snapshots");
    } catch (err) {
      logger.warn(TAG, "snapshot drop failed:", err);
    }
  });
}

/** Drops every snapshot of a space. */
export function dropCachedSnapshots(space: string): Promise<void> {
  return dropSnapshots(IDBKeyRange.bound([space, ""], [space, "\uffff"]));
}

/** Drops the snapshots of every space. */
export function dropAllCachedSnapshots(): Promise<void> {
  return dropSnapshots(null);
}

function flushSnapshotWrites(): void {
  clearTimeout(snapshotTimer);
  snapshotTimer = undefined;
  const writes = [...pendingSnapshots.values()];
  pendingSnapshots.clear();
  for (const write of writes) {
    // Written before an unbinding: it belongs to another member or space.
    if (write.generation === generation) void writeCacheRecord(write.space, write.name, write.text);
  }
}

function listenForPageHide(): void {
  if (snapshotListeners || typeof document === "undefined") return;
  snapshotListeners = true;
  document.addEventListener("visibilitychange", () => {
    if (document.visibilityState === "hidden") flushSnapshotWrites();
  });
  window.addEventListener("pagehide", flushSnapshotWrites);
}

/** Remembers a versioned snapshot of `data` for the next write (debounced per name). */
export function writeSnapshot(space: string, name: string, version: number, data: unknown): void {
  listenForPageHide();
  if (!binding || binding.space !== space) return;
  const text = snapshotText(version, Date.now(), data);
  if (text === null) return;
  pendingSnapshots.set(roomKey(space, name), { space, name, text, generation });
  clearTimeout(snapshotTimer);
  snapshotTimer = setTimeout(flushSnapshotWrites, WRITE_DEBOUNCE_MS);
}

/** A snapshot's `data` and `at` when it was written with this version, or null. */
export async function readSnapshot(
  space: string,
  name: string,
  version: number,
): Promise<Snapshot | null> {
  flushSnapshotWrites();
  const text = await readCacheRecord(space, name);
  return text === null ? null : readSnapshotText(text, version);
}
