// Ingest benchmark: bursts of 1000 stream "entry" events spread over a room
// list of 2000 rooms, through the real dashboard store (web/core/
// dashboardStore.ts) in Node,
// loaded through Vite's module loader. Each burst is one 16 ms delivery batch of the
// space stream. Ours: the store takes the batch and updates the list once (a
// microtask after the batch). Baseline, in the same run: the same store
// updated once per event. Per burst: store notifications and the time from
// the first event to the updated list; medians and p95 over the bursts.
// Prints "ratio ingest-flush-p95 <ours over baseline>".
//
//   scripts/bench ingest [--runs N]

import { resolve } from "node:path";
import { createServer } from "vite";

// Vite's module loader gives the front-end modules their build settings.
const vite = await createServer({
  configFile: false,
  root: resolve(import.meta.dirname, ".."),
  logLevel: "warn",
  envPrefix: "OVELA_",
  appType: "custom",
  server: { middlewareMode: true, hmr: false, watch: null },
});
const { DashboardStore } = await vite.ssrLoadModule("/web/core/dashboardStore.ts");
const { quietDashboardEffects } = await vite.ssrLoadModule("/web/core/testing/dashboardEffects.ts");

const arg = (name, fallback) => {
  const i = process.argv.indexOf(name);
  return i > 0 ? Number(process.argv[i + 1]) : fallback;
};
const RUNS = arg("--runs", 20);
const WARMUP = 3;
const ROOMS = 2000;
const EVENTS = 1000;
const T0 = 1_750_000_000_000;

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  const m = s.length >> 1;
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
};
const p95 = (xs) =>
  [...xs].sort((a, b) => a - b)[Math.min(xs.length - 1, Math.floor(xs.length * 0.95))];

const effects = quietDashboardEffects();

const KINDS = ["channel", "task", "doc", "steps"];
const engineRooms = Array.from({ length: ROOMS }, (_, i) => ({
  id: i % 10 === 0 ? `dm.me.p${i}` : `room-${i}`,
  name: `room ${i}`,
  kind: { type: KINDS[i % KINDS.length] },
  last_activity_at: T0 + i,
  unread_count: i % 3,
  thread_unread_count: 0,
}));

/** A store with the room list loaded, and a counter of its notifications. */
function loadedStore() {
  const store = new DashboardStore({ space: "bench", me: "me", signedIn: true, effects });
  store.applyRoomList(engineRooms, 0);
  const seen = { notifications: 0 };
  store.subscribe(() => {
    // What a subscribed screen does: read its slice.
    seen.notifications += 1;
    void store.getRooms().roomsByKind;
  });
  return { store, seen };
}

/** One burst: events over rooms chosen by a seeded walk, with rising indexes and times. */
function burst(run, nextIndex) {
  let x = 9973 * (run + 1);
  return Array.from({ length: EVENTS }, (_, i) => {
    x = (Math.imul(x, 1103515245) + 12345) >>> 0;
    const room = engineRooms[x % ROOMS].id;
    const index = (nextIndex.get(room) ?? 0) + 1;
    nextIndex.set(room, index);
    return {
      room_id: room,
      entry: {
        global_index: index,
        sender: `p${i % 50}`,
        timestamp_ms: T0 + 1_000_000 + run * EVENTS + i,
        payload: { type: "message", parts: [{ kind: "text", text: `message ${run}.${i}` }] },
      },
    };
  });
}

async function measure(mode) {
  const { store, seen } = loadedStore();
  const nextIndex = new Map();
  const times = [];
  const notifications = [];
  for (let run = 0; run < WARMUP + RUNS; run += 1) {
    const events = burst(run, nextIndex);
    seen.notifications = 0;
    const start = performance.now();
    for (const event of events) {
      store.ingestEntry(event);
      if (mode === "baseline") store.flushLive();
    }
    await Promise.resolve();
    const took = performance.now() - start;
    if (run >= WARMUP) {
      times.push(took);
      notifications.push(seen.notifications);
    }
  }
  return { median: median(times), p95: p95(times), notifications: median(notifications) };
}

// Alternate the two so drift of the machine hits both alike.
const ours = [];
const baseline = [];
for (let round = 0; round < 3; round += 1) {
  ours.push(await measure("ours"));
  baseline.push(await measure("baseline"));
}
const pick = (rows, key) => median(rows.map((r) => r[key]));
const o = { median: pick(ours, "median"), p95: pick(ours, "p95"), n: pick(ours, "notifications") };
const b = {
  median: pick(baseline, "median"),
  p95: pick(baseline, "p95"),
  n: pick(baseline, "notifications"),
};

console.log(`ingest: ${EVENTS} entries per batch over ${ROOMS} rooms, ${RUNS} batches x 3 rounds`);
console.log(
  `ours      flush median ${o.median.toFixed(2)} ms  p95 ${o.p95.toFixed(2)} ms  notifications per batch ${o.n}`,
);
console.log(
  `baseline  flush median ${b.median.toFixed(2)} ms  p95 ${b.p95.toFixed(2)} ms  notifications per batch ${b.n}`,
);
console.log(`notifications-per-batch ours ${o.n} baseline ${b.n}`);
console.log(`ratio ingest-flush-median ${(o.median / b.median).toFixed(3)}`);
console.log(`ratio ingest-flush-p95 ${(o.p95 / b.p95).toFixed(3)}`);
await vite.close();
