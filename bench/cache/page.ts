// The cache benchmark's page: the encrypted cache against the same records
// written to and read from plain IndexedDB, in one browser page.

import { openDB, type DBSchema, type IDBPDatabase } from "idb";
import {
  bindEncryptedCache,
  flushCacheWrites,
  readCacheRecord,
  readCachedRoom,
  scheduleCacheRoom,
} from "../../web/core/encryptedCache";

const SPACE = "bench-space";
const ENTRIES = 500;

interface BenchEntry {
  global_index: number;
  sender: string;
  timestamp_ms: number;
  sender_kind: string;
  sender_name: string;
  payload: {
    type: "message";
    message_id: string;
    parts: { type: "text"; text: string }[];
    mentions: string[];
  };
  reactions: Record<string, string[]>;
}

const WORDS = "the quick brown fox jumps over a lazy dog while agents plan the next step".split(
  " ",
);

/** A room of `count` entries that look like chat messages (about 300 bytes of JSON each). */
function roomEntries(count: number, seed: number): BenchEntry[] {
  return Array.from({ length: count }, (_, i): BenchEntry => {
    const words = Array.from(
      { length: 12 + ((i * 7 + seed) % 20) },
      (_, w) => WORDS[(i + w * 3 + seed) % WORDS.length],
    );
    return {
      global_index: 1000 + i,
      sender: `agent-${i % 5}`,
      timestamp_ms: 1_700_000_000_000 + i * 60_000,
      sender_kind: i % 5 === 0 ? "agent" : "human",
      sender_name: `Member ${i % 5}`,
      payload: {
        type: "message",
        message_id: `${seed}-${i}-${"x".repeat(24)}`,
        parts: [{ type: "text", text: words.join(" ") }],
        mentions: i % 9 === 0 ? ["agent-1"] : [],
      },
      reactions: i % 11 === 0 ? { "+1": ["agent-2"] } : {},
    };
  });
}

interface PlainSchema extends DBSchema {
  messages: { key: [string, string, number]; value: { text: string } };
  rooms: { key: [string, string]; value: { from: number; to: number; lastOpenedAt: number } };
}

let plain: IDBPDatabase<PlainSchema> | undefined;

async function openPlain() {
  plain = await openDB("bench-plain", 1, {
    upgrade(db) {
      db.createObjectStore("messages");
      db.createObjectStore("rooms");
    },
  });
  return plain;
}

const roomRange = (room: string) =>
  IDBKeyRange.bound([SPACE, room, -Infinity], [SPACE, room, Infinity]);

async function plainWrite(room: string, list: BenchEntry[]): Promise<void> {
  const db = plain!;
  const tx = db.transaction(["messages", "rooms"], "readwrite");
  const messages = tx.objectStore("messages");
  const work: Promise<unknown>[] = list.map((e) =>
    messages.put({ text: JSON.stringify(e) }, [SPACE, room, e.global_index]),
  );
  const last = list[list.length - 1]!.global_index;
  work.push(
    tx
      .objectStore("rooms")
      .put({ from: list[0]!.global_index, to: last, lastOpenedAt: Date.now() }, [SPACE, room]),
  );
  await Promise.all([...work, tx.done]);
}

async function plainRead(room: string): Promise<number> {
  const db = plain!;
  const tx = db.transaction(["messages", "rooms"]);
  const [record, rows] = await Promise.all([
    tx.objectStore("rooms").get([SPACE, room]),
    tx.objectStore("messages").getAll(roomRange(room)),
    tx.done,
  ]);
  if (!record) throw new Error("plain room missing");
  return rows.map((r) => JSON.parse(r.text) as BenchEntry).length;
}

async function oursWrite(room: string, list: BenchEntry[]): Promise<void> {
  scheduleCacheRoom(SPACE, room, list, list[list.length - 1]!.global_index);
  await flushCacheWrites();
}

async function oursRead(room: string): Promise<number> {
  const cached = await readCachedRoom(SPACE, room);
  if (!cached) throw new Error("cached room missing");
  return cached.messages.length;
}

async function timed(job: () => Promise<unknown>): Promise<number> {
  const started = performance.now();
  await job();
  return performance.now() - started;
}

export interface BenchResult {
  ours: { write: number[]; read: number[] };
  plain: { write: number[]; read: number[] };
}

/** `runs` rounds (after one warm-up round), alternating which side goes first. */
async function benchCache(runs: number): Promise<BenchResult> {
  bindEncryptedCache("bench-member", SPACE);
  await readCacheRecord(SPACE, "warm-up"); // key and database open before timing
  await openPlain();
  const result: BenchResult = { ours: { write: [], read: [] }, plain: { write: [], read: [] } };
  for (let run = 0; run <= runs; run += 1) {
    const list = roomEntries(ENTRIES, run);
    const room = `room-${run}`;
    const side =
      (
        times: { write: number[]; read: number[] },
        write: (room: string, list: BenchEntry[]) => Promise<void>,
        read: (room: string) => Promise<number>,
      ) =>
      async () => {
        const wrote = await timed(() => write(room, list));
        const readBack = await timed(async () => {
          if ((await read(room)) !== ENTRIES) throw new Error("short read");
        });
        if (run > 0) {
          times.write.push(wrote);
          times.read.push(readBack);
        }
      };
    const sides = [
      side(result.ours, oursWrite, oursRead),
      side(result.plain, plainWrite, plainRead),
    ];
    if (run % 2) sides.reverse();
    for (const side of sides) await side();
  }
  return result;
}

(window as unknown as { benchCache: typeof benchCache }).benchCache = benchCache;
document.title = "ready";
