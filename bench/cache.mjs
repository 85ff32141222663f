// Cache benchmark: sealing and writing the 500 entries of a room, then
// reading and opening them again, through the encrypted cache against the
// same records in plain IndexedDB without encryption, in one Chromium page.
// Prints the medians and "ratio cache-write" / "ratio cache-read" (ours over
// plain).
//
//   scripts/bench cache [--runs N]

import { createReadStream, existsSync, mkdtempSync, rmSync, statSync } from "node:fs";
import { createServer } from "node:http";
import { tmpdir } from "node:os";
import { extname, join, normalize, resolve } from "node:path";
import { chromium } from "playwright-core";
import { chromiumArgs, chromiumPath } from "../tests/browser/chromium.mjs";
import { build } from "vite";

const here = resolve(import.meta.dirname, "cache");
const runsArg = process.argv.indexOf("--runs");
const RUNS = runsArg > 0 ? Number(process.argv[runsArg + 1]) : 25;

const work = mkdtempSync(join(tmpdir(), "ovela-bench-cache-"));
const out = join(work, "page");
await build({
  configFile: false,
  root: here,
  base: "./",
  logLevel: "warn",
  envPrefix: "OVELA_",
  build: { outDir: out, emptyOutDir: true, target: "es2022", modulePreload: { polyfill: false } },
});

const TYPES = { ".html": "text/html", ".js": "text/javascript" };
const server = createServer((req, res) => {
  const path = normalize(decodeURIComponent(new URL(req.url, "http://x").pathname));
  const file = join(out, path === "/" ? "index.html" : path);
  if (!file.startsWith(out) || !existsSync(file) || !statSync(file).isFile()) {
    res.writeHead(404).end();
    return;
  }
  res.writeHead(200, { "Content-Type": TYPES[extname(file)] ?? "application/octet-stream" });
  createReadStream(file).pipe(res);
});
await new Promise((done) => server.listen(0, "127.0.0.1", done));
const origin = `http://127.0.0.1:${server.address().port}`;

// A profile on disk, so both sides pay for real database files.
const context = await chromium.launchPersistentContext(join(work, "profile"), {
  executablePath: chromiumPath(),
  headless: true,
  args: chromiumArgs(),
});

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  const m = s.length >> 1;
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
};

try {
  const page = context.pages()[0] ?? (await context.newPage());
  await page.goto(`${origin}/`);
  await page.waitForFunction(() => document.title === "ready");
  const result = await page.evaluate((runs) => window.benchCache(runs), RUNS);
  const m = {
    ours: { write: median(result.ours.write), read: median(result.ours.read) },
    plain: { write: median(result.plain.write), read: median(result.plain.read) },
  };
  for (const [name, s] of Object.entries(m))
    console.log(
      `${name}: write ${s.write.toFixed(2)} ms, read ${s.read.toFixed(2)} ms (500 entries, median of ${RUNS})`,
    );
  console.log(`ratio cache-write ${(m.ours.write / m.plain.write).toFixed(3)}`);
  console.log(`ratio cache-read ${(m.ours.read / m.plain.read).toFixed(3)}`);
} finally {
  await context.close();
  server.close();
  rmSync(work, { recursive: true, force: true });
}
