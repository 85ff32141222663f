// The real web build in Chromium against the local service: the route
// table's guard, the boot page's pre-paint marks, and signing in.

import { mkdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from "vitest";
import type { BrowserContext, BrowserContextOptions, Page } from "playwright-core";
import type { ServiceControl, SignIn } from "../service/controlClient";
import { DEMO_BOT_TOKENS } from "../service/seed";
import { buildWeb, startBrowserRoad, type BrowserRoad } from "./harness";

let road: BrowserRoad;
let control: ServiceControl;
let entryScript: string;
const contexts: BrowserContext[] = [];

beforeAll(async () => {
  road = await startBrowserRoad(buildWeb);
  control = road.control;
  const html = readFileSync(join(road.siteDir, "index.html"), "utf8");
  entryScript = /<script type="module"[^>]*src="([^"]+)"/.exec(html)![1]!;
});

afterAll(async () => {
  await road?.close();
});

beforeEach(async () => {
  await control.reset();
});

afterEach(async () => {
  await Promise.all(contexts.splice(0).map((c) => c.close()));
});

/** A fresh browser context whose local storage of the site already holds `stored`. */
async function newContext(
  stored: Record<string, string> = {},
  options: BrowserContextOptions = {},
): Promise<BrowserContext> {
  const localStorage = Object.entries(stored).map(([name, value]) => ({ name, value }));
  const context = await road.browser.newContext({
    ...options,
    storageState: { cookies: [], origins: [{ origin: road.site.origin, localStorage }] },
  });
  contexts.push(context);
  return context;
}

async function open(context: BrowserContext, path: string): Promise<Page> {
  const page = await context.newPage();
  page.setDefaultTimeout(10000);
  await page.goto(`${road.site.origin}${path}`);
  return page;
}

/** The stored keys of a signed-in member (the session store's names). */
function sessionStorage(member: SignIn, withSpace = true): Record<string, string> {
  return {
    ovela_token: member.token,
    ovela_refresh: member.refreshToken,
    ovela_agent: member.agentId,
    ovela_session: member.sessionToken,
    ...(withSpace ? { ovela_space: member.space } : {}),
  };
}

const NOT_YET = "This screen is not available yet.";
const SIGN_IN_HEADING = "Sign in to your account";

/** What a path settles on: the path and the text that shows there. */
async function settle(page: Page, landing: string): Promise<string> {
  const text: Record<string, string> = {
    "/login": SIGN_IN_HEADING,
    "/signup": "Create your account",
  };
  if (landing === "/dashboard") {
    await page.waitForURL((url) => url.pathname.startsWith("/dashboard"));
  } else {
    await page.waitForURL((url) => url.pathname === landing);
    await page
      .getByText(text[landing] ?? NOT_YET)
      .first()
      .waitFor();
  }
  return new URL(page.url()).pathname.startsWith("/dashboard")
    ? "/dashboard"
    : new URL(page.url()).pathname;
}

describe("route table", () => {
  type State = "signed out" | "token without space" | "signed in";
  const cases: [State, string, string][] = [
    ["signed out", "/dashboard", "/login"],
    ["signed out", "/dashboard/rooms/general", "/login"],
    ["signed out", "/no/such/page", "/login"],
    ["signed out", "/login", "/login"],
    ["signed out", "/signup", "/signup"],
    ["signed out", "/forgot-password", "/forgot-password"],
    ["signed out", "/reset-password", "/reset-password"],
    ["signed out", "/invite/inv-123", "/invite/inv-123"],
    ["signed out", "/create-org", "/create-org"],
    ["token without space", "/dashboard/home", "/login"],
    ["token without space", "/login", "/login"],
    ["signed in", "/login", "/dashboard"],
    ["signed in", "/signup", "/dashboard"],
    ["signed in", "/forgot-password", "/dashboard"],
    ["signed in", "/no/such/page", "/dashboard"],
    ["signed in", "/reset-password", "/reset-password"],
    ["signed in", "/invite/inv-123", "/invite/inv-123"],
    ["signed in", "/create-org", "/create-org"],
  ];

  async function contextFor(state: State): Promise<BrowserContext> {
    if (state === "signed out") return newContext();
    const member = await control.signIn();
    return newContext(sessionStorage(member, state === "signed in"));
  }

  it.each(cases)("%s, %s lands on %s, replacing the entry", async (state, path, landing) => {
    const context = await contextFor(state);
    // A path that stays put gives the history length of one plain visit.
    const plain = await open(context, "/reset-password");
    await settle(plain, "/reset-password");
    const oneVisit = await plain.evaluate(() => history.length);

    const page = await open(context, path);
    expect(await settle(page, landing)).toBe(landing);
    expect(await page.evaluate(() => history.length)).toBe(oneVisit);
  });
});

describe("a screen that fails to load", () => {
  it("shows the error panel instead of a blank page", async () => {
    const context = await newContext();
    await context.route(/\/assets\/LoginPage-[^/]*\.js$/, (route) => route.abort());
    const page = await open(context, "/login");
    await page.getByRole("heading", { name: "Something went wrong" }).waitFor();
    expect(await page.getByRole("button", { name: "Reload" }).isVisible()).toBe(true);
  });
});

describe("boot page before the entry script runs", () => {
  /** Opens "/login" with the entry module held back; answers the page and its release. */
  async function openHeld(context: BrowserContext) {
    let release = () => {};
    const held = new Promise<void>((done) => (release = done));
    await context.route(`${road.site.origin}${entryScript}`, async (route) => {
      await held;
      await route.continue();
    });
    const page = await context.newPage();
    page.setDefaultTimeout(10000);
    await page.goto(`${road.site.origin}/login`, { waitUntil: "commit" });
    await page.waitForFunction(() =>
      [...document.styleSheets].some((sheet) => sheet.href !== null && sheet.cssRules.length > 0),
    );
    return { page, release };
  }

  /** What the first paint shows: the marks, the background and the accent, and that nothing mounted. */
  const firstPaint = (page: Page) =>
    page.evaluate(() => ({
      theme: document.documentElement.getAttribute("data-theme"),
      product: document.documentElement.getAttribute("data-product"),
      background: getComputedStyle(document.body).backgroundColor,
      accent: getComputedStyle(document.documentElement).getPropertyValue("--accent").trim(),
      mounted: document.getElementById("root")!.childElementCount > 0,
    }));

  const LIGHT = "rgb(247, 247, 248)";
  const DARK = "rgb(20, 20, 24)";

  it.each<[string, Record<string, string>, "light" | "dark", Record<string, unknown>]>([
    [
      "a stored light theme",
      { ovela_theme: "light" },
      "dark",
      { theme: "light", background: LIGHT },
    ],
    ["a stored dark theme", { ovela_theme: "dark" }, "light", { theme: "dark", background: DARK }],
    [
      "a stored 'blue', system light",
      { ovela_theme: "blue" },
      "light",
      { theme: "light", background: LIGHT },
    ],
    [
      "a stored 'blue', system dark",
      { ovela_theme: "blue" },
      "dark",
      { theme: "dark", background: DARK },
    ],
    [
      "a Business organisation",
      {
        ovela_theme: "light",
        ovela_org: JSON.stringify({ name: "Harbor Goods", product: "business" }),
      },
      "dark",
      { product: "business", accent: "#047857" },
    ],
    [
      "a Business organisation, dark",
      {
        ovela_theme: "dark",
        ovela_org: JSON.stringify({ name: "Harbor Goods", product: "business" }),
      },
      "light",
      { product: "business", accent: "#08805b" },
    ],
    [
      "malformed organisation JSON",
      { ovela_theme: "light", ovela_org: "{nope" },
      "light",
      { product: null, accent: "#7c3aed" },
    ],
  ])("%s is painted before the app mounts", async (_, stored, scheme, expected) => {
    const context = await newContext(stored, { colorScheme: scheme });
    const { page, release } = await openHeld(context);
    expect(await firstPaint(page)).toMatchObject({ ...expected, mounted: false });
    release();
    await page.getByText(SIGN_IN_HEADING).waitFor();
  });

  it("stores the resolved theme, so a later change of the system preference does not apply", async () => {
    const context = await newContext({}, { colorScheme: "light" });
    const page = await open(context, "/login");
    await page.getByText(SIGN_IN_HEADING).waitFor();
    expect(await page.evaluate(() => localStorage.getItem("ovela_theme"))).toBe("light");
    await page.emulateMedia({ colorScheme: "dark" });
    await page.reload();
    await page.getByText(SIGN_IN_HEADING).waitFor();
    expect(await page.evaluate(() => document.documentElement.dataset.theme)).toBe("light");
  });
});

/** The session keys the page stored. */
const storedSession = (page: Page) =>
  page.evaluate(() =>
    Object.fromEntries(
      ["ovela_token", "ovela_refresh", "ovela_space", "ovela_agent", "ovela_session"].map((k) => [
        k,
        localStorage.getItem(k),
      ]),
    ),
  );

async function signInWithEmail(page: Page, email: string, password = "ovela-demo") {
  await page.getByLabel("Email", { exact: true }).fill(email);
  await page.getByLabel("Password", { exact: true }).fill(password);
  await page.getByRole("button", { name: "Sign in", exact: true }).click();
}

describe("e-mail sign-in", () => {
  it("stores the session and lands on the dashboard", async () => {
    const page = await open(await newContext(), "/login");
    await signInWithEmail(page, "alice@northwind.test");
    await page.waitForURL((url) => url.pathname.startsWith("/dashboard"));
    const [login] = await control.requests({
      origin: "app",
      method: "POST",
      path: "/api/auth/login",
    });
    expect(login!.body).toEqual({ email: "alice@northwind.test", password: "ovela-demo" });
    expect(await storedSession(page)).toMatchObject({
      ovela_token: expect.stringMatching(/.+/),
      ovela_refresh: expect.stringMatching(/.+/),
      ovela_space: "northwind",
      ovela_agent: "nw-alice",
      ovela_session: expect.stringMatching(/.+/),
    });
    const org = await page.evaluate(() => JSON.parse(localStorage.getItem("ovela_org") ?? "null"));
    expect(org).toMatchObject({ name: "Northwind Labs", space_id: "northwind" });
  });

  it("an unconfirmed address opens the check-email screen, which resends the mail", async () => {
    const email = "new.member@example.test";
    const res = await fetch(`${road.service.origins.app}/api/auth/signup`, {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify({ name: "New Member", email, password: "long-enough" }),
    });
    expect(res.ok).toBe(true);
    const page = await open(await newContext(), "/login");
    await signInWithEmail(page, email, "long-enough");
    await page.getByText("Check your email").waitFor();
    await page.getByText("Confirm your email address to sign in.").waitFor();
    await page.getByText(`We sent a confirmation link to ${email}.`, { exact: false }).waitFor();
    await page.getByRole("button", { name: "Resend email" }).click();
    await page.getByRole("button", { name: "Sent. Check your inbox" }).waitFor();
    const [resend] = await control.requests({
      origin: "app",
      method: "POST",
      path: "/api/auth/resend-verification",
    });
    expect(resend!.body).toEqual({ email });
    expect(await storedSession(page)).toMatchObject({ ovela_token: null });
    // "Confirmed it?" leads back to the form with the address filled in.
    await page.getByRole("link", { name: "Sign in" }).click();
    await page.getByText(SIGN_IN_HEADING).waitFor();
    expect(await page.getByLabel("Email", { exact: true }).inputValue()).toBe(email);
  });

  it("an error answer that is not JSON shows the fallback and keeps the inputs", async () => {
    await control.script({
      origin: "app",
      method: "POST",
      path: "/api/auth/login",
      status: 502,
      text: "<html>Bad gateway</html>",
    });
    const page = await open(await newContext(), "/login");
    await signInWithEmail(page, "alice@northwind.test");
    await page.getByText("Login failed", { exact: true }).waitFor();
    expect(await page.getByLabel("Email", { exact: true }).inputValue()).toBe(
      "alice@northwind.test",
    );
    expect(await page.getByRole("button", { name: "Sign in", exact: true }).isEnabled()).toBe(true);
    expect(new URL(page.url()).pathname).toBe("/login");
  });
});

describe("agent-token sign-in", () => {
  async function signInWithToken(page: Page, space: string, token: string) {
    await page.getByRole("radio", { name: "Token" }).click();
    await page.getByLabel("Space ID").fill(space);
    await page.getByLabel("Agent Token").fill(token);
    await page.getByRole("button", { name: "Sign in", exact: true }).click();
  }

  it.each([
    ["two pieces", "ovela_onlytwo"],
    ["another prefix", "other_nw-atlas_secret"],
  ])("a token with %s shows the format error and sends nothing", async (_, token) => {
    const page = await open(await newContext(), "/login");
    const mark = await control.mark();
    await signInWithToken(page, "northwind", token);
    await page.getByText("Invalid token format").waitFor();
    expect(await control.requests({ origin: "engine", path: "/v1/*", since: mark })).toEqual([]);
  });

  it("checks a good token as the bearer and signs in with it", async () => {
    const token = DEMO_BOT_TOKENS["nw-atlas"]!;
    const page = await open(await newContext(), "/login");
    await signInWithToken(page, "northwind", token);
    await page.waitForURL((url) => url.pathname.startsWith("/dashboard"));
    const [check] = await control.requests({
      origin: "engine",
      method: "GET",
      path: "/v1/spaces/northwind/rooms",
    });
    expect(check!.headers.authorization).toBe(`Bearer ${token}`);
    expect(await storedSession(page)).toMatchObject({
      ovela_token: token,
      ovela_space: "northwind",
      ovela_agent: "nw-atlas",
      ovela_refresh: null,
    });
  });

  it("a well-formed token the engine refuses shows the engine's message", async () => {
    const page = await open(await newContext(), "/login");
    await signInWithToken(page, "northwind", "ovela_nw-atlas_wrong-secret");
    await page.getByText("Token is not valid").waitFor();
    expect(new URL(page.url()).pathname).toBe("/login");
  });
});

describe("signed-out screens at phone and desktop sizes", () => {
  // Set OVELA_SCREENSHOT_DIR to keep a picture of each screen for review.
  const shots = process.env.OVELA_SCREENSHOT_DIR;
  const sizes = [
    [1280, 800],
    [390, 844],
  ] as const;
  const cases = (["/login", "/signup"] as const).flatMap((path) =>
    (["light", "dark", "business"] as const).flatMap((look) =>
      sizes.map(([width, height]) => [path, look, width, height] as const),
    ),
  );

  it.each(cases)(
    "%s (%s) at %ix%i fits the window at its zoom",
    async (path, look, width, height) => {
      const stored: Record<string, string> =
        look === "business"
          ? { ovela_theme: "light", ovela_org: JSON.stringify({ product: "business" }) }
          : { ovela_theme: look };
      const context = await newContext(stored, { viewport: { width, height } });
      const page = await open(context, path);
      const heading = path === "/login" ? SIGN_IN_HEADING : "Create your account";
      await page.getByRole("heading", { name: heading }).waitFor();
      await page.evaluate(() => document.fonts.ready);
      const fit = await page.evaluate(() => ({
        sideways: document.documentElement.scrollWidth > window.innerWidth,
        zoom: getComputedStyle(document.documentElement).zoom,
        card: document.querySelector("form")!.getBoundingClientRect().toJSON() as DOMRect,
      }));
      expect(fit.sideways).toBe(false);
      // A browser with a mouse zooms the page to 0.9 from 40rem of width on.
      expect(fit.zoom).toBe(width >= 640 ? "0.9" : "1");
      expect(fit.card.left).toBeGreaterThanOrEqual(0);
      expect(fit.card.right).toBeLessThanOrEqual(width);
      if (shots) {
        mkdirSync(shots, { recursive: true });
        const name = `${path.slice(1)}-${look}-${width}x${height}.png`;
        await page.screenshot({ path: join(shots, name), fullPage: true });
      }
    },
  );
});
