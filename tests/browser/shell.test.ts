// The real web build in Chromium against the local service: the route
// table's guard, the boot page's pre-paint marks, signing in, password
// resets, invitations and creating an organisation.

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

/** A context signed in as `member`: the stored keys and the app session cookie of the web build. */
async function signedInContext(
  member: SignIn,
  options: BrowserContextOptions = {},
  stored: Record<string, string> = {},
): Promise<BrowserContext> {
  const context = await newContext({ ...sessionStorage(member), ...stored }, options);
  await context.addCookies([
    { name: "ovela_session", value: member.sessionToken, url: road.service.origins.app },
  ]);
  return context;
}

const SIGN_IN_HEADING = "Sign in to your account";

/** The heading each signed-out or onboarding path shows. */
const HEADINGS: Record<string, string> = {
  "/login": SIGN_IN_HEADING,
  "/signup": "Create your account",
  "/forgot-password": "Reset your password",
  "/reset-password": "Choose a new password",
  "/create-org": "Create your organization",
  "/invite/inv-123": "Invite not found",
};

/** What a path settles on: the path and the heading that shows there. */
async function settle(page: Page, landing: string): Promise<string> {
  if (landing === "/dashboard") {
    await page.waitForURL((url) => url.pathname.startsWith("/dashboard"));
  } else {
    await page.waitForURL((url) => url.pathname === landing);
    await page.getByRole("heading", { name: HEADINGS[landing] }).waitFor();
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
    // The screen itself sends a visitor without an app session to sign in.
    ["signed out", "/create-org", "/login"],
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
    if (state === "signed in") return signedInContext(member);
    return newContext(sessionStorage(member, false));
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

describe("password reset", () => {
  it("mails a link, sets the new password with it and signs in with that password", async () => {
    const email = "bruno@northwind.test";
    const page = await open(
      await newContext(),
      `/forgot-password?email=${encodeURIComponent(email)}`,
    );
    await page.getByRole("button", { name: "Send reset link" }).click();
    await page.getByText("Check your email").waitFor();
    await page.getByText(`If an account exists for ${email}`, { exact: false }).waitFor();

    const link = await control.resetLink(email);
    await page.goto(`${road.site.origin}${link.path}`);
    await page.getByLabel("New password", { exact: true }).fill("brand-new-pass");
    await page.getByLabel("Confirm new password").fill("brand-new-pass");
    await page.getByRole("button", { name: "Set new password" }).click();
    await page.getByText("Password changed. Sign in with your new password.").waitFor();
    const landed = new URL(page.url());
    expect([landed.pathname, landed.searchParams.get("email")]).toEqual(["/login", email]);
    expect(await page.getByLabel("Email", { exact: true }).inputValue()).toBe(email);

    await page.getByLabel("Password", { exact: true }).fill("brand-new-pass");
    await page.getByRole("button", { name: "Sign in", exact: true }).click();
    await page.waitForURL((url) => url.pathname.startsWith("/dashboard"));

    // The link is spent: opening it again shows the invalid view.
    const again = await open(await newContext(), link.path);
    await again.getByText("This reset link is invalid, already used, or has expired.").waitFor();
  });

  it("offers another try when the link cannot be checked", async () => {
    await fetch(`${road.service.origins.app}/api/auth/forgot-password`, {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify({ email: "chen@northwind.test" }),
    });
    const link = await control.resetLink("chen@northwind.test");
    await control.script({
      origin: "app",
      method: "GET",
      path: "/api/auth/reset-password",
      status: 502,
      text: "<html>Bad gateway</html>",
      times: 100,
    });
    const page = await open(await newContext(), link.path);
    const again = page.getByRole("button", { name: "Try again" });
    await again.waitFor();
    await control.clearScripts();
    await again.click();
    await page.getByLabel("New password", { exact: true }).waitFor();
  });
});

describe("invitations", () => {
  it("a signed-out visitor signs in from the invitation and joins the organisation", async () => {
    const invite = await control.invite({ space: "northwind", email: "dana@harbor.test" });
    const page = await open(await newContext(), invite.path);
    await page.getByRole("heading", { name: "You've been invited" }).waitFor();
    await page.getByText("Invitation sent to dana@harbor.test").waitFor();
    expect(await page.evaluate(() => localStorage.getItem("ovela_invite_token"))).toBe(
      invite.token,
    );
    await page.getByRole("link", { name: "I already have an account" }).click();
    await page.getByRole("heading", { name: SIGN_IN_HEADING }).waitFor();
    expect(await page.getByLabel("Email", { exact: true }).inputValue()).toBe("dana@harbor.test");
    await page.getByLabel("Password", { exact: true }).fill("ovela-demo");
    await page.getByRole("button", { name: "Sign in", exact: true }).click();
    await page.waitForURL((url) => url.pathname.startsWith("/dashboard"));
    const orgs = await page.evaluate(() => JSON.parse(localStorage.getItem("ovela_orgs") ?? "[]"));
    expect(orgs.map((o: { name: string }) => o.name).sort()).toEqual([
      "Harbor Goods",
      "Northwind Labs",
    ]);
    expect(await page.evaluate(() => localStorage.getItem("ovela_invite_token"))).toBeNull();
  });

  it("a signed-in member accepts and lands on the dashboard of the new organisation", async () => {
    const member = await control.signIn("dana@harbor.test");
    const invite = await control.invite({ space: "northwind", email: "dana@harbor.test" });
    const page = await open(await signedInContext(member), invite.path);
    await page.getByRole("button", { name: "Accept invitation" }).click();
    await page.waitForURL((url) => url.pathname.startsWith("/dashboard"));
    await page.waitForFunction(() => localStorage.getItem("ovela_space") === "northwind");
    const [redeem] = await control.requests({
      origin: "app",
      method: "POST",
      path: `/api/invites/${encodeURIComponent(invite.token)}/redeem`,
    });
    expect(redeem!.headers.cookie).toMatch(/ovela_session=/);
  });

  it.each([
    ["expired", "Invite expired"],
    ["used", "Invite already used"],
  ] as const)("an %s invitation says so", async (state, title) => {
    const invite = await control.invite({ space: "harbor", email: "x@y.test", state });
    const page = await open(await newContext(), invite.path);
    await page.getByRole("heading", { name: title }).waitFor();
    expect(await page.getByRole("link", { name: "Go to login" }).getAttribute("href")).toBe(
      "/login",
    );
  });
});

describe("creating an organisation", () => {
  it("creates a Business organisation and lands on its dashboard, keeping the others", async () => {
    const page = await open(await newContext(), "/login");
    await signInWithEmail(page, "alice@northwind.test");
    await page.waitForURL((url) => url.pathname.startsWith("/dashboard"));
    await page.goto(`${road.site.origin}/create-org`);
    await page.getByRole("heading", { name: "Create your organization" }).waitFor();
    await page.getByRole("link", { name: "Back to Northwind Labs" }).waitFor();
    await page.getByRole("radio", { name: /Business/ }).click();
    await page.getByLabel("Organization name").fill("  Copper Mill ");
    await page.getByRole("button", { name: "Create organization" }).click();
    await page.waitForURL((url) => url.pathname.startsWith("/dashboard"));
    const [create] = await control.requests({ origin: "app", method: "POST", path: "/api/orgs" });
    expect(create!.body).toEqual({ name: "Copper Mill", product: "business" });
    const stored = await page.evaluate(() => ({
      space: localStorage.getItem("ovela_space"),
      orgs: JSON.parse(localStorage.getItem("ovela_orgs") ?? "[]") as { name: string }[],
    }));
    expect(stored.space).toMatch(/^copper-mill-/);
    expect(stored.orgs.map((o) => o.name)).toEqual([
      "Northwind Labs",
      "Harbor Goods",
      "Copper Mill",
    ]);
  });
});

describe("signed-out and onboarding screens at phone and desktop sizes", () => {
  // Set OVELA_SCREENSHOT_DIR to keep a picture of each screen for review.
  const shots = process.env.OVELA_SCREENSHOT_DIR;
  const sizes = [
    [1280, 800],
    [390, 844],
  ] as const;

  interface Screen {
    heading: string;
    /** The path to open, made ready in the service first. */
    path: () => Promise<string>;
    signedIn?: boolean;
  }

  const SCREENS: Record<string, Screen> = {
    login: { heading: SIGN_IN_HEADING, path: async () => "/login" },
    signup: { heading: "Create your account", path: async () => "/signup" },
    "forgot-password": { heading: "Reset your password", path: async () => "/forgot-password" },
    "reset-password": {
      heading: "Choose a new password",
      path: async () => {
        await fetch(`${road.service.origins.app}/api/auth/forgot-password`, {
          method: "POST",
          headers: { "Content-Type": "application/json" },
          body: JSON.stringify({ email: "chen@northwind.test" }),
        });
        return (await control.resetLink("chen@northwind.test")).path;
      },
    },
    "reset-password-invalid": {
      heading: "Choose a new password",
      path: async () => "/reset-password",
    },
    "create-org": {
      heading: "Create your organization",
      path: async () => "/create-org",
      signedIn: true,
    },
    invite: {
      heading: "You've been invited",
      path: async () => (await control.invite({ space: "harbor", email: "new@x.test" })).path,
    },
    "invite-expired": {
      heading: "Invite expired",
      path: async () =>
        (await control.invite({ space: "harbor", email: "new@x.test", state: "expired" })).path,
    },
  };

  const cases = Object.keys(SCREENS).flatMap((name) =>
    (["light", "dark", "business"] as const).flatMap((look) =>
      sizes.map(([width, height]) => [name, look, width, height] as const),
    ),
  );

  it.each(cases)(
    "%s (%s) at %ix%i fits the window at its zoom",
    async (name, look, width, height) => {
      const screen = SCREENS[name]!;
      const stored: Record<string, string> =
        look === "business"
          ? {
              ovela_theme: "light",
              ovela_org: JSON.stringify({ name: "Harbor Goods", product: "business" }),
            }
          : { ovela_theme: look };
      const options = { viewport: { width, height } };
      const context = screen.signedIn
        ? await signedInContext(
            await control.signIn(look === "business" ? "dana@harbor.test" : undefined),
            options,
            look === "business"
              ? {
                  ...stored,
                  ovela_org: JSON.stringify({
                    id: 2,
                    name: "Harbor Goods",
                    space_id: "harbor",
                    product: "business",
                  }),
                }
              : stored,
          )
        : await newContext(stored, options);
      const page = await open(context, await screen.path());
      await page.getByRole("heading", { name: screen.heading }).waitFor();
      await page.evaluate(() => document.fonts.ready);
      const fit = await page.evaluate(() => ({
        sideways: document.documentElement.scrollWidth > window.innerWidth,
        zoom: getComputedStyle(document.documentElement).zoom,
        card: document.querySelector("main > div")!.getBoundingClientRect().toJSON() as DOMRect,
      }));
      expect(fit.sideways).toBe(false);
      // A browser with a mouse zooms the page to 0.9 from 40rem of width on.
      expect(fit.zoom).toBe(width >= 640 ? "0.9" : "1");
      expect(fit.card.left).toBeGreaterThanOrEqual(0);
      expect(fit.card.right).toBeLessThanOrEqual(width);
      if (shots) {
        mkdirSync(shots, { recursive: true });
        await page.screenshot({
          path: join(shots, `${name}-${look}-${width}x${height}.png`),
          fullPage: true,
        });
      }
    },
  );
});
