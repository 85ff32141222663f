// The service clients in a real browser: the web build signs in with cookies,
// calls the engine across origins with its bearer token (CORS preflights
// included), shares one token refresh, and reads the event stream as it comes.

import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from "vitest";
import type { Browser, Page } from "playwright-core";
import { startService, type Service } from "../service/service";
import { ServiceControl } from "../service/controlClient";
import { launchChromium } from "./chromium.mjs";
import { buildPage, removeDir, serve } from "./harness";

let service: Service;
let control: ServiceControl;
let pageDir: string;
let site: { origin: string; close: () => Promise<void> };
let browser: Browser;
let page: Page;

beforeAll(async () => {
  service = await startService({ heartbeatMs: 0 });
  control = new ServiceControl(service.origins);
  pageDir = await buildPage(service.origins);
  site = await serve(pageDir);
  browser = await launchChromium();
});

afterAll(async () => {
  await browser?.close();
  await site?.close();
  await service?.close();
  if (pageDir) removeDir(pageDir);
});

beforeEach(async () => {
  await control.reset();
  page = await browser.newPage();
  await page.goto(`${site.origin}/`);
  page.setDefaultTimeout(5000);
  await page.waitForSelector("body[data-ready='1']", { state: "attached" });
});

afterEach(async () => {
  await page?.close();
});

/** Signs in from the page through the public app call; the page keeps the session cookie. */
async function signInFromPage() {
  return page.evaluate(async () => {
    const res = await window.ovela.appFetchPublic("/api/auth/login", {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify({ email: "alice@northwind.test", password: "ovela-demo" }),
    });
    const body = await res.json();
    localStorage.setItem(window.ovela.SESSION_TOKEN_KEY, body.sessionToken);
    window.ovela.EngineClient.configure(
      {
        token: body.membership.ovela_token,
        refreshToken: body.membership.ovela_refresh_token,
        space: body.org.space_id,
      },
      {},
    );
    return {
      token: body.membership.ovela_token as string,
      refreshToken: body.membership.ovela_refresh_token as string,
    };
  });
}

describe("the web build in Chromium", () => {
  it("sends cookies to the app backend and the bearer token to the engine, through CORS preflights", async () => {
    const { token } = await signInFromPage();
    const result = await page.evaluate(async () => {
      const me = await window.ovela.appFetch("/api/me");
      const rooms = (await window.ovela.engineJson("/v1/spaces/northwind/rooms")) as unknown[];
      const patched = await window.ovela.engineRequest(
        "/v1/spaces/northwind/rooms/random",
        window.ovela.jsonInit("PATCH", { name: "random-chat" }),
      );
      return {
        me: me.status,
        rooms: rooms.length,
        patched: patched.status,
        desktop: window.ovela.clientEnvironment().isDesktop(),
      };
    });
    expect(result).toEqual({ me: 200, rooms: expect.any(Number), patched: 200, desktop: false });
    expect(result.rooms).toBeGreaterThan(3);

    const me = (await control.requests({ origin: "app", path: "/api/me" }))[0]!;
    expect(me.headers.cookie).toMatch(/ovela_session=st_/);
    expect(me.headers.authorization).toBeUndefined();
    expect(me.headers.origin).toBe(site.origin);

    const preflights = await control.requests({ origin: "engine", method: "OPTIONS" });
    expect(preflights.map((p) => [p.path, p.headers["access-control-request-method"]])).toEqual([
      ["/v1/spaces/northwind/rooms", "GET"],
      ["/v1/spaces/northwind/rooms/random", "PATCH"],
    ]);
    for (const p of preflights) {
      expect(p.headers.origin).toBe(site.origin);
      expect(p.headers["access-control-request-headers"]).toContain("authorization");
      expect(p.status).toBe(204);
    }
    const [list] = await control.requests({
      origin: "engine",
      method: "GET",
      path: "/v1/spaces/northwind/rooms",
    });
    expect(list!.headers.authorization).toBe(`Bearer ${token}`);
  });

  it("answers three 401s at once with one refresh under the Web Lock, then three repeats", async () => {
    const { token } = await signInFromPage();
    await control.expireEngineToken(token);
    await control.script({ origin: "app", path: "/api/auth/refresh", delayMs: 200 });
    await control.clearRequests();
    const result = await page.evaluate(async () => {
      const paths = [
        "/v1/spaces/northwind/rooms",
        "/v1/spaces/northwind/agents",
        "/v1/spaces/northwind/presence",
      ];
      const answers = await Promise.all(paths.map((p) => window.ovela.engineRequest(p)));
      return {
        statuses: answers.map((a) => a.status),
        locks: typeof navigator.locks?.request,
        token: window.ovela.EngineClient.getToken(),
      };
    });
    expect(result.locks).toBe("function");
    expect(result.statuses).toEqual([200, 200, 200]);
    const refreshes = await control.requests({ path: "/api/auth/refresh", method: "POST" });
    expect(refreshes).toHaveLength(1);
    // The web build renews with its cookie, never a bearer token.
    expect(refreshes[0]!.headers.cookie).toMatch(/ovela_session=/);
    expect(refreshes[0]!.headers.authorization).toBeUndefined();
    const repeats = (await control.requests({ origin: "engine", method: "GET" })).filter(
      (r) => r.headers.authorization === `Bearer ${result.token}`,
    );
    expect(repeats).toHaveLength(3);
  });

  it("reads the space stream event by event", async () => {
    const { token } = await signInFromPage();
    await page.evaluate(
      async ({ origin, token: bearer }) => {
        const w = window as unknown as { events: string[] };
        w.events = [];
        const res = await fetch(`${origin}/v1/spaces/northwind/stream`, {
          headers: { Authorization: `Bearer ${bearer}` },
        });
        const reader = res.body!.getReader();
        const decoder = new TextDecoder();
        void (async () => {
          for (;;) {
            const { value, done } = await reader.read();
            if (done) break;
            w.events.push(decoder.decode(value, { stream: true }));
          }
        })();
      },
      { origin: service.origins.engine, token },
    );
    await control.waitForStreams(1);
    await control.pushEvent("typing", { room_id: "general", agent_id: "nw-bruno", typing: true });
    await page.waitForFunction(
      () => (window as unknown as { events: string[] }).events.length >= 1,
    );
    expect(await page.evaluate(() => (window as unknown as { events: string[] }).events)).toEqual([
      'event: typing\ndata: {"room_id":"general","agent_id":"nw-bruno","typing":true}\n\n',
    ]);
  });
});
