// Web push in Chromium on the real web build against the local service: a
// build with a push configuration (the SDK module replaced by a stub)
// registers the worker with its query and sends the token, again after the
// worker passes on a token refresh; a build as the host makes it (no push
// settings) warns once, registers nothing and never loads the SDK. Nothing
// may reach a host other than 127.0.0.1.

import { readFileSync } from "node:fs";
import { join, resolve } from "node:path";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import type { BrowserContext, Page } from "playwright-core";
import type { Plugin } from "vite";
import type { ServiceOrigins } from "../service/service";
import { serviceWorkerUrl, type PushConfig } from "../../web/core/pushRules";
import { signIn } from "./frame/framePage";
import { buildSite, buildWeb, startBrowserRoad, type BrowserRoad } from "./harness";

const WEB_CONFIG = resolve(import.meta.dirname, "../../web/vite.config.ts");
const SDK_STUB = resolve(import.meta.dirname, "push/pushSdkStub.ts");
const PUSH_TOKEN_PATH = "/api/me/push-token";
const NOT_CONFIGURED = "[firebase] Firebase not configured. Push notifications disabled.";
const SDK_FILE = /push-?sdk/i;

const CONFIG: PushConfig = {
  apiKey: "test-api-key",
  authDomain: "ovela-test.example.org",
  projectId: "ovela-test",
  storageBucket: "",
  messagingSenderId: "1234567890",
  appId: "1:1234567890:web:0a1b2c",
};
const ENV: Record<string, string> = {
  OVELA_PUSH_API_KEY: CONFIG.apiKey,
  OVELA_PUSH_AUTH_DOMAIN: CONFIG.authDomain,
  OVELA_PUSH_PROJECT_ID: CONFIG.projectId,
  OVELA_PUSH_STORAGE_BUCKET: CONFIG.storageBucket,
  OVELA_PUSH_MESSAGING_SENDER_ID: CONFIG.messagingSenderId,
  OVELA_PUSH_APP_ID: CONFIG.appId,
};

/** Puts the stub in the place of the SDK module. */
const stubSdk: Plugin = {
  name: "push-sdk-stub",
  enforce: "pre",
  resolveId(source, importer) {
    if (source === "./pushSdk" && importer?.replace(/\\/g, "/").endsWith("/web/core/push.ts")) {
      return SDK_STUB;
    }
    return null;
  },
};

/** The web build with the test push configuration and the SDK stub. */
async function buildPushWeb(origins: ServiceOrigins): Promise<string> {
  Object.assign(process.env, ENV);
  try {
    return await buildSite(origins, { configFile: WEB_CONFIG, plugins: [stubSdk] });
  } finally {
    for (const key of Object.keys(ENV)) delete process.env[key];
  }
}

interface Watched {
  page: Page;
  outside: string[];
  requested: string[];
  console: string[];
}

const contexts: BrowserContext[] = [];

afterEach(async () => {
  await Promise.all(contexts.splice(0).map((c) => c.close()));
});

/** A signed-in page of alice with notifications allowed, every request watched. */
async function openSignedIn(road: BrowserRoad): Promise<Watched> {
  const context = await road.browser.newContext({ viewport: { width: 1280, height: 800 } });
  contexts.push(context);
  await context.grantPermissions(["notifications"], { origin: road.site.origin });
  const outside: string[] = [];
  const requested: string[] = [];
  await context.route("**/*", (route) => {
    const url = new URL(route.request().url());
    if (url.hostname !== "127.0.0.1") {
      outside.push(url.href);
      return route.abort();
    }
    return route.continue();
  });
  context.on("request", (request) => {
    requested.push(request.url());
    if (new URL(request.url()).hostname !== "127.0.0.1") outside.push(request.url());
  });
  const page = await context.newPage();
  page.setDefaultTimeout(10000);
  const lines: string[] = [];
  page.on("console", (message) => lines.push(message.text()));
  await page.goto(`${road.site.origin}/login`);
  await signIn(road, page, "alice@northwind.test");
  await page.goto(`${road.site.origin}/dashboard`);
  return { page, outside, requested, console: lines };
}

const tokensSent = async (road: BrowserRoad, count: number) =>
  (await road.control.waitForRequests({ method: "POST", path: PUSH_TOKEN_PATH }, count, 10000)).map(
    (r) => (r.body as { token?: string }).token,
  );

describe("a web build with push configured", () => {
  let road: BrowserRoad;

  beforeAll(async () => {
    road = await startBrowserRoad(buildPushWeb);
  });

  afterAll(async () => {
    await road?.close();
  });

  it("registers the worker with its query, sends the token and sends it again on a refresh", async () => {
    await road.control.reset();
    const { page, outside, requested } = await openSignedIn(road);
    expect(await tokensSent(road, 1)).toEqual(["stub-push-token-1"]);
    // The SDK module (here its stub) loads only in this build.
    expect(requested.some((url) => SDK_FILE.test(url))).toBe(true);
    const worker = await page.evaluate(async () => {
      const registration = await navigator.serviceWorker.ready;
      return registration.active?.scriptURL ?? null;
    });
    expect(worker).toBe(`${road.site.origin}${serviceWorkerUrl(CONFIG)}`);

    await page.evaluate(async () => {
      const registration = await navigator.serviceWorker.ready;
      registration.active!.postMessage({ type: "TOKEN_REFRESH" });
    });
    expect(await tokensSent(road, 2)).toEqual(["stub-push-token-1", "stub-push-token-2"]);
    expect(outside).toEqual([]);
  });

  it("ships a worker that loads no script from anywhere", () => {
    const worker = readFileSync(join(road.siteDir, "firebase-messaging-sw.js"), "utf8");
    expect(worker).not.toContain("importScripts");
    expect(worker).not.toMatch(/gstatic\.com/);
  });
});

describe("a web build as the host makes it", () => {
  let road: BrowserRoad;

  beforeAll(async () => {
    road = await startBrowserRoad(buildWeb);
  });

  afterAll(async () => {
    await road?.close();
  });

  it("warns once, registers no worker, loads no SDK and sends no token", async () => {
    await road.control.reset();
    const { page, outside, requested, console: lines } = await openSignedIn(road);
    await expect.poll(() => lines.filter((l) => l === NOT_CONFIGURED).length).toBe(1);
    // The room list has loaded: the session is fully up.
    await page.getByRole("navigation").first().waitFor();
    expect(lines.filter((l) => l === NOT_CONFIGURED)).toHaveLength(1);
    expect(await page.evaluate(() => navigator.serviceWorker.getRegistrations())).toEqual([]);
    expect(requested.filter((url) => SDK_FILE.test(url))).toEqual([]);
    expect(requested.filter((url) => url.includes("firebase-messaging-sw"))).toEqual([]);
    expect(await road.control.requests({ method: "POST", path: PUSH_TOKEN_PATH })).toEqual([]);
    expect(outside).toEqual([]);
  });
});
