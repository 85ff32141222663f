// What the benchmarks that drive a page against the local service share:
// the service on free ports, its control calls, and a production build of a
// benchmark page against the service's origins, served to headless Chromium.

import { spawn } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { createInterface } from "node:readline";
import tailwindcss from "@tailwindcss/vite";
import { build } from "vite";
import { launch, serve } from "../tests/browser/vlist/browser.mjs";

const ROOT = resolve(import.meta.dirname, "..");

export const p95 = (xs) =>
  xs.length === 0
    ? null
    : [...xs].sort((a, b) => a - b)[Math.min(xs.length - 1, Math.floor(xs.length * 0.95))];

/** The local service on free ports; answers its origins and a stop function. */
export async function startService() {
  const child = spawn(process.execPath, ["--import", "tsx", "tests/service/main.ts"], {
    cwd: ROOT,
    stdio: ["ignore", "pipe", "inherit"],
  });
  const line = await new Promise((done, fail) => {
    createInterface({ input: child.stdout }).once("line", done);
    child.once("exit", (code) => fail(new Error(`the service ended (${code})`)));
  });
  return { origins: JSON.parse(line), stop: () => child.kill("SIGTERM") };
}

/** A control call ("/__control/<path>"); POST with a JSON body unless `method` says GET. */
export async function control(origins, path, body, method = "POST") {
  const res = await fetch(`${origins.engine}/__control/${path}`, {
    method,
    headers: { "Content-Type": "application/json" },
    ...(method === "GET" ? {} : { body: JSON.stringify(body ?? {}) }),
  });
  if (!res.ok) throw new Error(`control ${path}: ${res.status}`);
  const text = await res.text();
  return text === "" ? undefined : JSON.parse(text);
}

/** Builds the page in bench/<folder> for production against the service into `outDir`. */
export async function buildPage(folder, outDir, origins) {
  process.env.OVELA_ENGINE_ORIGIN = origins.engine;
  process.env.OVELA_APP_ORIGIN = origins.app;
  // Build what ships, whatever NODE_ENV the caller's environment holds.
  process.env.NODE_ENV = "production";
  await build({
    root: resolve(import.meta.dirname, folder),
    configFile: false,
    logLevel: "warn",
    envPrefix: "OVELA_",
    plugins: [tailwindcss()],
    build: { outDir, emptyOutDir: true, target: "es2022", modulePreload: { polyfill: false } },
  });
}

/**
 * Starts the service, builds and serves the page in bench/<folder>, opens
 * Chromium and measures `impls` one after another with
 * `measure(browser, pageOrigin, serviceOrigins, impl)`; answers the results
 * by impl. Everything is stopped again afterwards.
 */
export async function measurePages(folder, impls, measure) {
  const service = await startService();
  const outDir = mkdtempSync(join(tmpdir(), `ovela-${folder}-bench-`));
  let server;
  let browser;
  try {
    await buildPage(folder, outDir, service.origins);
    const served = await serve(outDir);
    server = served.server;
    browser = await launch();
    const results = {};
    for (const impl of impls)
      results[impl] = await measure(browser, served.origin, service.origins, impl);
    return results;
  } finally {
    await browser?.close();
    if (server) await new Promise((done) => server.close(done));
    rmSync(outDir, { recursive: true, force: true });
    service.stop();
  }
}
