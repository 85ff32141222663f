// Virtual list benchmark: one production page with the same row component
// under our list and under the peer virtualizers, in headless Chromium at
// 1280 x 800, with 10^4, 10^5 and 10^6 rows of seeded variable heights.
// Per list and size: mount time; p95 of a scroll step timed by frames (set
// the offset, wait two frames); p95 of the main-thread work a step costs,
// read from Chromium's own task counters before and after the step, less
// what a step that changes nothing costs; the share of steps that missed a
// frame (work longer than one 60 Hz frame, so the scrolled view could not be
// ready in the frame after the change); rows in the DOM; heap after garbage
// collection; and the drift of the top row after prepending 20 and 200 rows.
// Medians over the runs. The scroll ratio compares the work, not the frames.
//
//   scripts/bench vlist [--runs N] [--steps N]

import { resolve } from "node:path";
import { openSuite } from "../tests/browser/vlist/browser.mjs";
import { cleanUp } from "./cleanUp.mjs";
import { measureSteps, median, offsets } from "./stepWork.mjs";

const arg = (name, fallback) => {
  const i = process.argv.indexOf(name);
  return i > 0 ? Number(process.argv[i + 1]) : fallback;
};
const RUNS = arg("--runs", 3);
const STEPS = arg("--steps", 60);
const SIZES = [10_000, 100_000, 1_000_000];
const LISTS = ["ours", "tanstack", "virtuoso", "virtua"];
const RATIO_SIZE = 100_000;
async function measure(suite, list, count) {
  const page = await suite.newPage(`?impl=${list}&count=${count}`);
  try {
    const mount = await page.evaluate(() => window.bench.ready);
    const max = await page.evaluate(() => window.bench.max());
    const cdp = await page.context().newCDPSession(page);
    let rows = 0;
    const scroll = await measureSteps(
      cdp,
      {
        step: (o) => page.evaluate((x) => window.bench.step(x), o),
        offset: () => page.evaluate(() => window.bench.offset()),
        settle: () => page.evaluate(() => window.bench.settle()),
        after: async () => {
          rows = Math.max(rows, await page.evaluate(() => window.bench.rows()));
        },
      },
      offsets(max, STEPS),
    );
    await cdp.send("HeapProfiler.collectGarbage");
    const { usedSize } = await cdp.send("Runtime.getHeapUsage");

    const drift = {};
    await page.evaluate((o) => window.bench.step(o), Math.floor(max / 2));
    await page.evaluate(() => new Promise((done) => setTimeout(done, 300)));
    for (const n of [20, 200]) {
      await page.evaluate(() => window.bench.settle());
      const before = await page.evaluate(() => window.bench.topRow());
      await page.evaluate((k) => window.bench.prepend(k), n);
      await page.evaluate(() => window.bench.settle());
      const top = await page.evaluate((id) => window.bench.rowTop(id), before.id);
      drift[n] = top === null ? Infinity : Math.abs(top - before.top);
    }
    return {
      mount,
      p95: scroll.p95,
      work: scroll.work,
      missed: scroll.missed,
      rows,
      heap: usedSize / 2 ** 20,
      drift20: drift[20],
      drift200: drift[200],
    };
  } finally {
    await cleanUp("the page", () => page.close());
  }
}

const suite = await openSuite(resolve(import.meta.dirname, "vlist"), {
  // Frames as fast as the work allows, so a step's time is the work and not the refresh rate.
  extraArgs: ["--disable-frame-rate-limit", "--disable-gpu-vsync"],
});
const results = {};
try {
  for (let run = 0; run < RUNS; run++) {
    for (const count of SIZES) {
      for (const list of LISTS) {
        const key = `${list} ${count}`;
        (results[key] ??= []).push(await measure(suite, list, count));
      }
    }
  }
} finally {
  await cleanUp("the browser and the page server", () => suite.close());
}

const fmt = (v, digits = 1) => (v === null ? "-" : v === Infinity ? "lost" : v.toFixed(digits));
const pad = (s, n) => String(s).padStart(n);
console.log(
  [
    "list",
    "rows",
    "mount ms",
    "step p95 ms",
    "work p95 ms",
    "missed %",
    "DOM rows",
    "heap MB",
    "drift 20",
    "drift 200",
  ]
    .map((h, i) => (i === 0 ? h.padEnd(9) : pad(h, 13)))
    .join(""),
);
const summary = {};
for (const count of SIZES) {
  for (const list of LISTS) {
    const runs = results[`${list} ${count}`];
    const m = Object.fromEntries(
      ["mount", "p95", "work", "missed", "rows", "heap", "drift20", "drift200"].map((k) => [
        k,
        median(runs.map((r) => r[k])),
      ]),
    );
    summary[`${list} ${count}`] = m;
    console.log(
      list.padEnd(9) +
        [
          count,
          fmt(m.mount),
          fmt(m.p95),
          fmt(m.work, 2),
          fmt(m.missed, 0),
          fmt(m.rows, 0),
          fmt(m.heap),
          fmt(m.drift20),
          fmt(m.drift200),
        ]
          .map((v) => pad(v, 13))
          .join(""),
    );
  }
}

const peers = LISTS.filter((l) => l !== "ours").map((l) => summary[`${l} ${RATIO_SIZE}`]);
const ours = summary[`ours ${RATIO_SIZE}`];
const best = (k) => Math.min(...peers.map((p) => p[k]).filter((v) => v !== null));
console.log(`ratio vlist-scroll-p95 ${(ours.work / best("work")).toFixed(3)}`);
console.log(`ratio vlist-mount ${(ours.mount / best("mount")).toFixed(3)}`);
