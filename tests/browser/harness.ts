// The browser road: the test page built by Vite against the local service,
// served from 127.0.0.1, and Debian's Chromium driven by playwright-core.

import { createServer, type Server } from "node:http";
import { existsSync, mkdtempSync, readFileSync, rmSync, statSync } from "node:fs";
import { tmpdir } from "node:os";
import { extname, join, resolve } from "node:path";
import type { AddressInfo } from "node:net";
import { localBuildSettings } from "../localSettings.mjs";
import { build, type InlineConfig } from "vite";
import type { Browser, BrowserContext, Page } from "playwright-core";
import { launchChromium } from "./chromium.mjs";
import { startService, type Service, type ServiceOrigins } from "../service/service";
import { ServiceControl } from "../service/controlClient";

const PAGE_ROOT = resolve(import.meta.dirname, "page");
const WEB_CONFIG = resolve(import.meta.dirname, "../../web/vite.config.ts");

/** A Vite build with the service origins as its build settings, into a fresh folder; answers it. */
/** Builds a site against the service's origins into a new temporary folder; answers the folder. */
export async function buildSite(origins: ServiceOrigins, config: InlineConfig): Promise<string> {
  const outDir = mkdtempSync(join(tmpdir(), "ovela-browser-site-"));
  Object.assign(process.env, localBuildSettings(), {
    OVELA_ENGINE_ORIGIN: origins.engine,
    OVELA_APP_ORIGIN: origins.app,
  });
  // Vite keeps a NODE_ENV that is already set, and the test runner sets it to
  // "test", which would bundle React's development build. Build what ships.
  const nodeEnv = process.env.NODE_ENV;
  process.env.NODE_ENV = "production";
  try {
    await build({
      ...config,
      logLevel: "warn",
      build: { ...config.build, outDir, emptyOutDir: true },
    });
  } finally {
    process.env.NODE_ENV = nodeEnv;
  }
  return outDir;
}

/** The test page (tests/browser/page), which hands the clients to the tests. */
export function buildPage(origins: ServiceOrigins): Promise<string> {
  return buildSite(origins, {
    configFile: false,
    root: PAGE_ROOT,
    envPrefix: "OVELA_",
    build: { target: "es2022", modulePreload: { polyfill: false } },
  });
}

/** The real web build (web/), as the host embeds it. */
export function buildWeb(origins: ServiceOrigins): Promise<string> {
  return buildSite(origins, { configFile: WEB_CONFIG });
}

const TYPES: Record<string, string> = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript",
  ".css": "text/css",
  ".svg": "image/svg+xml",
  ".png": "image/png",
  ".ico": "image/x-icon",
  ".woff2": "font/woff2",
};

/** A static server for a built folder on 127.0.0.1; answers its origin and a stop function. */
export async function serve(dir: string): Promise<{ origin: string; close: () => Promise<void> }> {
  const server: Server = createServer((req, res) => {
    const path = decodeURIComponent(new URL(req.url ?? "/", "http://x").pathname);
    let file = resolve(dir, `.${path}`);
    if (!file.startsWith(dir) || !existsSync(file) || statSync(file).isDirectory())
      file = join(dir, "index.html");
    res.writeHead(200, { "Content-Type": TYPES[extname(file)] ?? "application/octet-stream" });
    res.end(readFileSync(file));
  });
  await new Promise<void>((done) => server.listen(0, "127.0.0.1", done));
  const { port } = server.address() as AddressInfo;
  return {
    origin: `http://127.0.0.1:${port}`,
    close: () =>
      new Promise((done) => {
        server.close(() => done());
        server.closeAllConnections();
      }),
  };
}

export function removeDir(dir: string): void {
  rmSync(dir, { recursive: true, force: true });
}

/** The whole browser road: the local service, the test page built against it, its server and Chromium. */
export interface BrowserRoad {
  service: Service;
  control: ServiceControl;
  site: { origin: string; close: () => Promise<void> };
  /** The built folder being served. */
  siteDir: string;
  browser: Browser;
  close: () => Promise<void>;
}

/** What the road serves: the test page (default) or the real web build. */
export async function startBrowserRoad(
  buildSite: (origins: ServiceOrigins) => Promise<string> = buildPage,
): Promise<BrowserRoad> {
  const service = await startService({ heartbeatMs: 0 });
  const control = new ServiceControl(service.origins);
  const pageDir = await buildSite(service.origins);
  const site = await serve(pageDir);
  const browser = await launchChromium();
  return {
    service,
    control,
    site,
    siteDir: pageDir,
    browser,
    close: async () => {
      await browser.close();
      await site.close();
      await service.close();
      removeDir(pageDir);
    },
  };
}

/** A new page of `context` on the test page, once it has loaded. */
export async function openTestPage(context: BrowserContext, origin: string): Promise<Page> {
  const page = await context.newPage();
  page.setDefaultTimeout(10000);
  await page.goto(`${origin}/`);
  await page.waitForSelector("body[data-ready='1']", { state: "attached" });
  return page;
}
