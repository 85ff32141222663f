// Builds a page with Vite into a temporary directory, serves it on 127.0.0.1
// and opens it in the system's Chromium (the browser tests and the list benchmark).

import { createReadStream, existsSync, mkdtempSync, rmSync, statSync } from "node:fs";
import { createServer } from "node:http";
import { tmpdir } from "node:os";
import { extname, join, normalize, resolve, sep } from "node:path";
import { launchChromium } from "../chromium.mjs";
import { build } from "vite";

const TYPES = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
};

/** Builds the page in `pageDir` (a production build) into a temporary directory. */
/** `envPrefix`: the environment variables the page reads (Vite's own default when not given). */
export async function buildPage(pageDir, { envPrefix } = {}) {
  const outDir = mkdtempSync(join(tmpdir(), "ovela-vlist-page-"));
  await build({
    root: pageDir,
    configFile: false,
    logLevel: "warn",
    base: "/",
    ...(envPrefix ? { envPrefix } : {}),
    build: { outDir, emptyOutDir: true, target: "es2022", minify: true },
  });
  return outDir;
}

/** Serves `dir` on 127.0.0.1 at a free port. */
export function serve(dir) {
  const root = resolve(dir);
  const server = createServer((req, res) => {
    const path = decodeURIComponent(new URL(req.url ?? "/", "http://x").pathname);
    const file = normalize(join(root, path === "/" ? "index.html" : path));
    if (!file.startsWith(root + sep) || !existsSync(file) || !statSync(file).isFile()) {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, {
      "content-type":
        TYPES[/** @type {keyof typeof TYPES} */ (extname(file))] ?? "application/octet-stream",
    });
    createReadStream(file).pipe(res);
  });
  return new Promise((done) =>
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      done({ server, origin: `http://127.0.0.1:${port}` });
    }),
  );
}

/** Debian's Chromium, headless; never a downloaded browser. */
export const launch = (extraArgs = []) => launchChromium(extraArgs);

/** Everything a suite needs: a built page, its server, a browser. */
export async function openSuite(
  pageDir,
  { extraArgs = [], viewport = { width: 1280, height: 800 }, envPrefix } = {},
) {
  const outDir = await buildPage(pageDir, { envPrefix });
  const { server, origin } = await serve(outDir);
  const browser = await launch(extraArgs);
  return {
    origin,
    browser,
    async newPage(query = "") {
      const page = await browser.newPage({ viewport });
      await page.goto(`${origin}/index.html${query}`);
      return page;
    },
    async close() {
      await browser.close();
      await new Promise((done) => server.close(done));
      rmSync(outDir, { recursive: true, force: true });
    },
  };
}
