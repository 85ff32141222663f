// Document tree benchmark: the Documents column's tree in headless Chromium
// with an index of 2,000 documents in 20 collections, nested up to five
// deep, every group and node open; baseline in the same page: a flat list of
// the same 2,000 links in one plain React component. Measured (medians over
// runs): first render to laid out (the paint follows untimed), and the update after one title changes in
// a freshly read index (the baseline re-renders its list). Prints
// "ratio doc-tree-open" and "ratio doc-tree-update" (ours over the baseline)
// and buildDocTree's time at 2,000 documents.
//
//   scripts/bench doc-tree [--runs N]

import { resolve } from "node:path";
import tailwindcss from "@tailwindcss/vite";
import { openSuite } from "../tests/browser/vlist/browser.mjs";
import { localBuildSettings } from "../tests/localSettings.mjs";

const arg = (name, fallback) => {
  const i = process.argv.indexOf(name);
  return i > 0 ? Number(process.argv[i + 1]) : fallback;
};
const RUNS = arg("--runs", 7);
const UPDATES = 5;

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  const m = s.length >> 1;
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
};

for (const [name, value] of Object.entries(localBuildSettings())) process.env[name] ??= value;
const suite = await openSuite(resolve(import.meta.dirname, "doc-tree"), {
  envPrefix: "OVELA_",
  plugins: [tailwindcss()],
});
const times = { ours: { open: [], update: [] }, baseline: { open: [], update: [] } };
let build = 0;
try {
  const page = await suite.newPage();
  await page.waitForSelector("body[data-ready='1']", { state: "attached" });
  const round = async (impl, keep) => {
    const open = await page.evaluate((i) => window.docTreeBench.open(i), impl);
    const rows = await page.evaluate(() => window.docTreeBench.rows());
    if (rows !== 2000) throw new Error(`${impl} drew ${rows} links, not 2000`);
    const updates = [];
    for (let u = 0; u < UPDATES; u++)
      updates.push(await page.evaluate((i) => window.docTreeBench.update(i), impl));
    if (!keep) return;
    times[impl].open.push(open);
    times[impl].update.push(median(updates));
  };
  for (const impl of ["ours", "baseline"]) await round(impl, false);
  for (let run = 0; run < RUNS; run++)
    for (const impl of run % 2 ? ["baseline", "ours"] : ["ours", "baseline"])
      await round(impl, true);
  build = await page.evaluate(() => window.docTreeBench.buildTime());
} finally {
  await suite.close();
}

console.log(`2,000 documents in 20 collections, all open, ${RUNS} runs (median ms)`);
for (const impl of ["ours", "baseline"]) {
  const t = times[impl];
  console.log(
    `${impl.padEnd(9)} open ${median(t.open).toFixed(1).padStart(8)}   update ${median(t.update).toFixed(1).padStart(7)}`,
  );
}
console.log(`buildDocTree at 2,000 documents: ${build.toFixed(2)} ms`);
const ratio = (k) => (median(times.ours[k]) / median(times.baseline[k])).toFixed(3);
console.log(`ratio doc-tree-open ${ratio("open")}`);
console.log(`ratio doc-tree-update ${ratio("update")}`);
