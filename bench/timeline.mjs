// Timeline benchmark: the room timeline (`MessageList` under `useRoomScroll`)
// over 10^4 entries made from the local service's seeded texts (Markdown,
// code, images served from local copies, reactions) on a production page in
// headless Chromium at 1280 x 800, and in the same run the same rows under
// TanStack Virtual, react-virtuoso and virtua. Per list: mount time; the
// p95 of a scroll step timed by frames (set the offset, wait two frames);
// the p95 of the main-thread work a step costs, read from Chromium's own
// task counters less what a step that changes nothing costs; and the share
// of steps that missed a frame (work longer than one 60 Hz frame). Medians
// over the runs; prints "ratio timeline-scroll-p95" (on the work) and
// "ratio timeline-mount", ours over the best peer.
//
//   scripts/bench timeline [--runs N] [--steps N]

import tailwindcss from "@tailwindcss/vite";
import { resolve } from "node:path";
import { createServer } from "vite";
import { openSuite } from "../tests/browser/vlist/browser.mjs";
import { localBuildSettings } from "../tests/localSettings.mjs";
import { cleanUp } from "./cleanUp.mjs";
import { measureSteps, median, offsets } from "./stepWork.mjs";

const arg = (name, fallback) => {
  const i = process.argv.indexOf(name);
  return i > 0 ? Number(process.argv[i + 1]) : fallback;
};
const RUNS = arg("--runs", 3);
const STEPS = arg("--steps", 60);
const COUNT = 10_000;
const LISTS = ["ours", "tanstack", "virtuoso", "virtua"];
const SENDERS = ["nw-bruno", "nw-chen", "nw-atlas", "nw-alice", "nw-scout"];
const EMOJI = ["👍", "❤️", "😂", "🎉", "👀"];

// The seeded texts, read in Node through Vite's module loader.
const vite = await createServer({
  configFile: false,
  root: resolve(import.meta.dirname, ".."),
  logLevel: "warn",
  appType: "custom",
  server: { middlewareMode: true, hmr: false, watch: null },
});
const { World } = await vite.ssrLoadModule("/tests/service/world.ts");
const { seedWorld } = await vite.ssrLoadModule("/tests/service/seed.ts");
const { seedMessageBodies } = await vite.ssrLoadModule("/tests/service/seedBodies.ts");
const { ObjectStore } = await vite.ssrLoadModule("/tests/service/store/objects.ts");
const world = new World(() => Date.now(), 3600_000);
seedWorld(world);
seedMessageBodies(world, new ObjectStore(600_000));
await vite.close();
const texts = [...world.rooms.values()]
  .flatMap((room) => room.entries)
  .flatMap((entry) =>
    (entry.payload.parts ?? []).filter((p) => p.kind === "text").map((p) => p.text),
  )
  // Diagrams draw late and would measure the renderer, not the list.
  .filter((text) => typeof text === "string" && text.trim() !== "" && !text.includes("```mermaid"));

/** Seeded entries: texts in turn, a few senders, images every 7th, reactions every 5th. */
function entries() {
  const start = Date.now() - COUNT * 90_000;
  const imageIds = [];
  const list = Array.from({ length: COUNT }, (_, i) => {
    const parts = [];
    if (i % 7 === 3) {
      const id = `bench-image-${i}`;
      imageIds.push(id);
      parts.push({
        kind: "file",
        file: { upload_id: id, name: `shot-${i}.png`, mime_type: "image/png", size: 2048 },
      });
    }
    parts.push({ kind: "text", text: texts[i % texts.length] });
    const entry = {
      global_index: i + 1,
      sender: SENDERS[(i * 7 + (i >> 2)) % SENDERS.length],
      timestamp_ms: start + i * 90_000,
      payload: { type: "message", message_id: `bench-${i}`, parts },
    };
    if (i % 5 === 0)
      entry.reactions = EMOJI.slice(0, 1 + (i % 3)).map((emoji, k) => ({
        emoji,
        count: 1 + k,
        reacted: k === 0,
      }));
    return entry;
  });
  return { list, imageIds };
}

const { list, imageIds } = entries();

async function measure(suite, impl) {
  const page = await suite.newPage(`?impl=${impl}`);
  try {
    await page.waitForSelector("body[data-ready='1']", { state: "attached" });
    await page.evaluate((ids) => window.timelineBench.preload(ids), imageIds);
    const mount = await page.evaluate((l) => window.timelineBench.mount(l), list);
    await page.evaluate(() => new Promise((done) => setTimeout(done, 300)));
    const max = await page.evaluate(() => window.timelineBench.max());
    const cdp = await page.context().newCDPSession(page);
    const scroll = await measureSteps(
      cdp,
      {
        step: (o) => page.evaluate((x) => window.timelineBench.step(x), o),
        offset: () => page.evaluate(() => window.timelineBench.offset()),
        settle: () => page.evaluate(() => window.timelineBench.settle()),
      },
      offsets(max, STEPS),
    );
    return { mount, p95: scroll.p95, work: scroll.work, missed: scroll.missed };
  } finally {
    await cleanUp("the page", () => page.close());
  }
}

// The rows' modules need the build settings; the page never calls a service.
for (const [key, value] of Object.entries(localBuildSettings())) process.env[key] ??= value;
const buildSettings = { name: "ovela-build-settings", config: () => ({ envPrefix: "OVELA_" }) };

const suite = await openSuite(resolve(import.meta.dirname, "timeline"), {
  // Frames as fast as the work allows, so a step's time is the work and not the refresh rate.
  extraArgs: ["--disable-frame-rate-limit", "--disable-gpu-vsync"],
  plugins: [tailwindcss(), buildSettings],
});
const KEYS = ["mount", "p95", "work", "missed"];
const results = Object.fromEntries(LISTS.map((l) => [l, []]));
try {
  for (let run = 0; run < RUNS; run++) {
    for (const impl of run % 2 ? [...LISTS].reverse() : LISTS) {
      results[impl].push(await measure(suite, impl));
    }
  }
} finally {
  await cleanUp("the browser and the page server", () => suite.close());
}

console.log(
  `${COUNT} entries from ${texts.length} seeded texts, ${RUNS} runs, ${STEPS} steps (median ms)`,
);
const summary = {};
const pad = (v, n) => String(v).padStart(n);
console.log(
  "list".padEnd(9) +
    ["mount ms", "step p95 ms", "work p95 ms", "missed %"].map((h) => pad(h, 13)).join(""),
);
for (const impl of LISTS) {
  const m = Object.fromEntries(KEYS.map((k) => [k, median(results[impl].map((r) => r[k]))]));
  summary[impl] = m;
  console.log(
    impl.padEnd(9) +
      [m.mount.toFixed(1), m.p95.toFixed(1), m.work.toFixed(2), m.missed.toFixed(0)]
        .map((v) => pad(v, 13))
        .join(""),
  );
}
const best = (k) => Math.min(...LISTS.filter((l) => l !== "ours").map((l) => summary[l][k]));
console.log(`ratio timeline-scroll-p95 ${(summary.ours.work / best("work")).toFixed(3)}`);
console.log(`ratio timeline-mount ${(summary.ours.mount / best("mount")).toFixed(3)}`);
