// Pure rules of the local message cache: which entries of a room are kept,
// how a text is fingerprinted for change detection, and how a stored
// snapshot text is read back.

/** Entries at or above this index are the client's own, not yet confirmed. */
export const PENDING_INDEX_FLOOR = 1e12;
/** The newest entries kept per room. */
export const ROOM_ENTRY_LIMIT = 500;

/** What the cache needs of a room entry; the rest is stored as it stands. */
export interface CacheableEntry {
  global_index: number;
  sender?: unknown;
}

/**
 * The entries of a room list that are stored: confirmed ones up to `to`,
 * at most the last `ROOM_ENTRY_LIMIT` of them, in list order.
 */
export function entriesToStore<E extends CacheableEntry>(entries: readonly E[], to: number): E[] {
  const confirmed = entries.filter(
    (entry) => entry.global_index <= PENDING_INDEX_FLOOR && entry.global_index <= to,
  );
  return confirmed.slice(-ROOM_ENTRY_LIMIT);
}

/**
 * A cheap fingerprint of a text, to tell whether it changed (not a security
 * measure): FNV-1a over its UTF-16 code units, as "<length>:<hash in base 36>".
 */
export function fingerprint(text: string): string {
  let hash = 2166136261;
  for (let i = 0; i < text.length; i += 1) {
    hash ^= text.charCodeAt(i);
    hash = Math.imul(hash, 16777619);
  }
  return `${text.length}:${(hash >>> 0).toString(36)}`;
}

export interface Snapshot {
  data: unknown;
  at: number;
}

/** A versioned snapshot text, or null when it does not parse or has another version. */
export function readSnapshotText(text: string, version: number): Snapshot | null {
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return null;
  }
  if (typeof value !== "object" || value === null || Array.isArray(value)) return null;
  const record = value as Record<string, unknown>;
  if (record.v !== version || typeof record.at !== "number" || !("data" in record)) return null;
  return { data: record.data, at: record.at };
}

/** The text of a versioned snapshot, or null when JSON cannot hold the data. */
export function snapshotText(version: number, at: number, data: unknown): string | null {
  let dataText: string | undefined;
  try {
    dataText = JSON.stringify(data);
  } catch {
    return null;
  }
  if (dataText === undefined) return null;
  return `{"v":${JSON.stringify(version)},"at":${JSON.stringify(at)},"data":${dataText}}`;
}
