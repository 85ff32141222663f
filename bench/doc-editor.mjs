// Document editor benchmark: a generated 5,000-line document (headings,
// paragraphs, lists, checklists, 20 tables, 40 code blocks, 30 upload images,
// 10 alignment blocks; no diagrams) opened in our editor on a production page
// in headless Chromium at 1280 x 800, and, as the baseline in the same run, in
// a plain TipTap editor of the same version with only the starter kit,
// Markdown, image, table and task list. Measured: open (content set ->
// editor ready -> two frames), the p95 of 200 keystrokes typed in the middle
// (key press -> next frame) and reading the Markdown back. Prints
// "ratio doc-open", "ratio doc-keystroke-p95" and "ratio doc-markdown"
// (medians over runs, ours over the baseline).
//
//   scripts/bench doc-editor [--runs N]

import { resolve } from "node:path";
import { openSuite } from "../tests/browser/vlist/browser.mjs";
import { localBuildSettings } from "../tests/localSettings.mjs";

const arg = (name, fallback) => {
  const i = process.argv.indexOf(name);
  return i > 0 ? Number(process.argv[i + 1]) : fallback;
};
const RUNS = arg("--runs", 5);
const KEYS = 200;

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  const m = s.length >> 1;
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
};
const p95 = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.min(s.length - 1, Math.floor(s.length * 0.95))];
};

// The editor's page reads the front end's build settings; the local service's
// values fill any not given (no request leaves the page).
for (const [name, value] of Object.entries(localBuildSettings())) process.env[name] ??= value;
const suite = await openSuite(resolve(import.meta.dirname, "doc-editor"), { envPrefix: "OVELA_" });
const times = {
  ours: { open: [], keys: [], markdown: [] },
  baseline: { open: [], keys: [], markdown: [] },
};
try {
  const page = await suite.newPage();
  await page.waitForSelector("body[data-ready='1']", { state: "attached" });
  const round = async (impl, keep) => {
    const open = await page.evaluate((i) => window.docBench.open(i), impl);
    await page.evaluate(() => window.docBench.caretInMiddle());
    for (let k = 0; k < KEYS; k++) await page.keyboard.press(k % 10 === 9 ? "Space" : "KeyA");
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => r(undefined))));
    const keys = p95(await page.evaluate(() => window.docBench.latencies()));
    const markdown = await page.evaluate(() => window.docBench.markdownTime());
    if (!keep) return;
    times[impl].open.push(open);
    times[impl].keys.push(keys);
    times[impl].markdown.push(markdown);
  };
  for (const impl of ["ours", "baseline"]) await round(impl, false);
  for (let run = 0; run < RUNS; run++)
    for (const impl of run % 2 ? ["baseline", "ours"] : ["ours", "baseline"])
      await round(impl, true);
} finally {
  await suite.close();
}

console.log(`5,000-line document, ${KEYS} keystrokes, ${RUNS} runs (median ms)`);
for (const impl of ["ours", "baseline"]) {
  const t = times[impl];
  console.log(
    `${impl.padEnd(9)} open ${median(t.open).toFixed(1).padStart(8)}   keystroke p95 ${median(t.keys).toFixed(1).padStart(6)}   markdown ${median(t.markdown).toFixed(1).padStart(7)}`,
  );
}
const ratio = (k) => (median(times.ours[k]) / median(times.baseline[k])).toFixed(3);
console.log(`ratio doc-open ${ratio("open")}`);
console.log(`ratio doc-keystroke-p95 ${ratio("keys")}`);
console.log(`ratio doc-markdown ${ratio("markdown")}`);
