// Markdown benchmark: 2000 real-looking messages (the local service's seeded
// texts: mentions, links, lists, tables, code, front matter, diagrams and
// "wa" blocks) mounted as our message bodies in headless Chromium on a
// production page, then rendered again with the same props. Baseline in the
// same run: react-markdown with remark-gfm, code drawn by the same Prism
// highlighter. Grammars are loaded for both first; diagrams, drawn 250 ms
// after mounting, are left out of the times (the page is unmounted before).
// Prints "ratio markdown-mount" and "ratio markdown-rerender" (medians, ours
// over the baseline).
//
//   scripts/bench markdown [--runs N]

import { resolve } from "node:path";
import { createServer } from "vite";
import { openSuite } from "../tests/browser/vlist/browser.mjs";

const arg = (name, fallback) => {
  const i = process.argv.indexOf(name);
  return i > 0 ? Number(process.argv[i + 1]) : fallback;
};
const RUNS = arg("--runs", 7);
const COUNT = 2000;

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
const seeded = [...world.rooms.values()]
  .flatMap((room) => room.entries)
  .flatMap((entry) =>
    (entry.payload.parts ?? []).filter((p) => p.kind === "text").map((p) => p.text),
  )
  .filter((text) => typeof text === "string" && text.trim() !== "");
const texts = Array.from({ length: COUNT }, (_, i) => seeded[i % seeded.length]);

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  const m = s.length >> 1;
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
};

const suite = await openSuite(resolve(import.meta.dirname, "markdown"));
const times = { ours: { mount: [], rerender: [] }, baseline: { mount: [], rerender: [] } };
try {
  const page = await suite.newPage();
  await page.waitForSelector("body[data-ready='1']", { state: "attached" });
  await page.evaluate(() => window.markdownBench.preload());
  // one warm-up round each, then the measured rounds in alternating order
  for (const impl of ["ours", "baseline"])
    await page.evaluate(([t, i]) => window.markdownBench.run(t, i), [texts, impl]);
  for (let run = 0; run < RUNS; run++) {
    for (const impl of run % 2 ? ["baseline", "ours"] : ["ours", "baseline"]) {
      const r = await page.evaluate(([t, i]) => window.markdownBench.run(t, i), [texts, impl]);
      times[impl].mount.push(r.mount);
      times[impl].rerender.push(r.rerender);
    }
  }
} finally {
  await suite.close();
}

console.log(`${COUNT} messages from ${seeded.length} seeded texts, ${RUNS} runs (median ms)`);
for (const impl of ["ours", "baseline"]) {
  console.log(
    `${impl.padEnd(9)} mount ${median(times[impl].mount).toFixed(1).padStart(8)}   rerender ${median(times[impl].rerender).toFixed(1).padStart(8)}`,
  );
}
const ratio = (k) => (median(times.ours[k]) / median(times.baseline[k])).toFixed(3);
console.log(`ratio markdown-mount ${ratio("mount")}`);
console.log(`ratio markdown-rerender ${ratio("rerender")}`);
