// The session store across two tabs of the web build on one origin: logout
// in one signs the other out, an expired token is renewed once for both, and
// tokens stored by another member are never taken over.

import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import type { BrowserContext, Page } from "playwright-core";
import type { ServiceControl, SignIn } from "../service/controlClient";
import { openTestPage, startBrowserRoad, type BrowserRoad } from "./harness";

let road: BrowserRoad;
let control: ServiceControl;
let context: BrowserContext;

beforeAll(async () => {
  road = await startBrowserRoad();
  control = road.control;
});

afterAll(async () => {
  await road?.close();
});

beforeEach(async () => {
  await control.reset();
  await context?.close();
  context = await road.browser.newContext();
});

/** Signs a seeded account in from `page` (the context keeps the session cookie) through its session store. */
async function signIn(page: Page, email = "alice@northwind.test"): Promise<SignIn> {
  return page.evaluate(async (email) => {
    window.ovela.mountSession();
    const res = await window.ovela.appFetchPublic("/api/auth/login", {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify({ email, password: "ovela-demo" }),
    });
    const body = await res.json();
    const member = {
      token: body.membership.ovela_token as string,
      refreshToken: body.membership.ovela_refresh_token as string,
      space: body.org.space_id as string,
      agentId: body.membership.ovela_agent_id as string,
      sessionToken: body.sessionToken as string,
    };
    while (!window.ovela.auth) await new Promise((done) => setTimeout(done, 5));
    window.ovela.auth.login(member);
    return member;
  }, email);
}

/** A second tab that restores the session from storage. */
async function secondTab(): Promise<Page> {
  const page = await openTestPage(context, road.site.origin);
  await page.evaluate(() => window.ovela.mountSession());
  await page.waitForFunction(() => window.ovela.auth !== null);
  return page;
}

const tokenOf = (page: Page) => page.evaluate(() => window.ovela.auth?.token ?? null);

describe("two tabs of the web build", () => {
  it("a logout in one tab signs the other out", async () => {
    const first = await openTestPage(context, road.site.origin);
    const member = await signIn(first);
    const second = await secondTab();
    expect(await tokenOf(second)).toBe(member.token);

    await first.evaluate(() => window.ovela.auth!.logout());
    await second.waitForFunction(() => window.ovela.auth?.token === null);
    expect(await second.evaluate(() => window.ovela.EngineClient.getToken())).toBeNull();
    expect(await second.evaluate(() => localStorage.getItem("ovela_token"))).toBeNull();
  });

  it("two tabs racing an expired token make one refresh and both go on", async () => {
    const first = await openTestPage(context, road.site.origin);
    const member = await signIn(first);
    const second = await secondTab();
    await control.expireEngineToken(member.token);
    const mark = await control.mark();

    const rooms = (page: Page) =>
      page.evaluate(async (space) => {
        const res = await window.ovela.engineRequest(`/v1/spaces/${space}/rooms`);
        return res.status;
      }, member.space);
    expect(await Promise.all([rooms(first), rooms(second)])).toEqual([200, 200]);

    const renewals = [
      ...(await control.requests({ method: "POST", path: "/api/auth/refresh", since: mark })),
      ...(await control.requests({ method: "POST", path: "/v1/spaces/*/refresh", since: mark })),
    ];
    expect(renewals).toHaveLength(1);
    const [a, b] = await Promise.all([tokenOf(first), tokenOf(second)]);
    expect(a).toBe(b);
    expect(a).not.toBe(member.token);
  });

  it("tokens stored by another member's tab are not adopted", async () => {
    const first = await openTestPage(context, road.site.origin);
    const alice = await signIn(first);
    const second = await secondTab();

    const accounts = await control.accounts();
    const other = accounts.find(
      (a) => a.email !== "alice@northwind.test" && a.orgs.some((o) => o.space_id === alice.space),
    );
    expect(other).toBeDefined();
    const bob = await control.signIn(other!.email, other!.password);
    expect(bob.agentId).not.toBe(alice.agentId);
    await second.evaluate(() => {
      (window as unknown as { seen: number }).seen = 0;
      window.addEventListener("storage", (e) => {
        if (e.key === "ovela_token") (window as unknown as { seen: number }).seen += 1;
      });
    });
    await first.evaluate((m) => {
      window.ovela.auth!.login({
        token: m.token,
        refreshToken: m.refreshToken,
        space: m.space,
        agentId: m.agentId,
      });
    }, bob);

    // the second tab heard the new token and kept its own member's
    await second.waitForFunction(() => (window as unknown as { seen: number }).seen > 0);
    expect(await tokenOf(second)).toBe(alice.token);
    expect(await second.evaluate(() => window.ovela.EngineClient.getToken())).toBe(alice.token);
  });
});
