// Home benchmark: the real HomePage (Home tab, Work tab with 800 tasks) and
// WorksPage on a production page over the real dashboard store holding 2000
// rooms (800 tasks, 300 docs, 500 Works of 3 to 12 steps, 300 channels, 100
// direct messages), in headless Chromium at 1280 x 800. Bursts of 1000
// "entry" events over those rooms, each one 16 ms delivery batch; per batch
// the main-thread time from delivery to the next frame. Baseline, in the same
// run: the same bursts into the same store with no page mounted.
// Prints a line per view and "ratio home-batch-p95 <worst view over baseline>".
//
//   scripts/bench home [--runs N]

import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import tailwindcss from "@tailwindcss/vite";
import { build } from "vite";
import { launch, serve } from "../tests/browser/vlist/browser.mjs";

const arg = (name, fallback) => {
  const i = process.argv.indexOf(name);
  return i > 0 ? Number(process.argv[i + 1]) : fallback;
};
const RUNS = arg("--runs", 30);
const WARMUP = 3;
const VIEWS = ["none", "home", "work", "works"];

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  const m = s.length >> 1;
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
};
const p95 = (xs) =>
  [...xs].sort((a, b) => a - b)[Math.min(xs.length - 1, Math.floor(xs.length * 0.95))];

const outDir = mkdtempSync(join(tmpdir(), "ovela-home-bench-"));
const nodeEnv = process.env.NODE_ENV;
process.env.NODE_ENV = "production";
await build({
  root: resolve(import.meta.dirname, "home"),
  configFile: false,
  logLevel: "warn",
  base: "/",
  envPrefix: "OVELA_",
  plugins: [tailwindcss()],
  build: { outDir, emptyOutDir: true, target: "es2022", minify: true },
});
process.env.NODE_ENV = nodeEnv;
const { server, origin } = await serve(outDir);
// Frames as fast as the work allows, so a batch's time is the work and not the refresh rate.
const browser = await launch(["--disable-frame-rate-limit", "--disable-gpu-vsync"]);

async function measure(view) {
  const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
  try {
    await page.goto(`${origin}/index.html?view=${view}`);
    await page.evaluate(() => window.bench.ready);
    const times = [];
    for (let run = 0; run < WARMUP + RUNS; run++) {
      const took = await page.evaluate((r) => window.bench.burst(r), run);
      if (run >= WARMUP) times.push(took);
    }
    return times;
  } finally {
    await page.close();
  }
}

const results = Object.fromEntries(VIEWS.map((v) => [v, []]));
try {
  // Alternate the views so drift of the machine hits all alike.
  for (let round = 0; round < 3; round++) {
    for (const view of VIEWS) results[view].push(...(await measure(view)));
  }
} finally {
  await browser.close();
  await new Promise((done) => server.close(done));
  rmSync(outDir, { recursive: true, force: true });
}

const NAMES = { none: "baseline", home: "home tab", work: "work tab", works: "works page" };
const summary = {};
for (const view of VIEWS) {
  summary[view] = { median: median(results[view]), p95: p95(results[view]) };
  console.log(
    `${NAMES[view].padEnd(11)} batch median ${summary[view].median.toFixed(2)} ms  p95 ${summary[view].p95.toFixed(2)} ms`,
  );
}
const worst = Math.max(...VIEWS.filter((v) => v !== "none").map((v) => summary[v].p95));
console.log(`ratio home-batch-p95 ${(worst / summary.none.p95).toFixed(3)}`);
