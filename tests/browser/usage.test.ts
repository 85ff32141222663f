// The Usage page of the real web build in Chromium against the local
// service: an owner's tiles, chart and table, the hovered day's breakdown,
// a range switch that outruns a slow answer, and a member's refusal.

import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from "vitest";
import type { BrowserContext, Page } from "playwright-core";
import { USAGE_AGENTS, USAGE_SOURCE_ERROR } from "../service/app/usage";
import { usageRange } from "../../web/dashboard/usageRules";
import { signIn } from "./frame/framePage";
import { buildWeb, startBrowserRoad, type BrowserRoad } from "./harness";

let road: BrowserRoad;
const contexts: BrowserContext[] = [];

beforeAll(async () => {
  road = await startBrowserRoad(buildWeb);
});

afterAll(async () => {
  await road?.close();
});

beforeEach(async () => {
  await road.control.reset();
});

afterEach(async () => {
  await Promise.all(contexts.splice(0).map((c) => c.close()));
});

async function openUsage(email = "alice@northwind.test"): Promise<Page> {
  const context = await road.browser.newContext({ viewport: { width: 1280, height: 800 } });
  contexts.push(context);
  const page = await context.newPage();
  page.setDefaultTimeout(10000);
  await page.goto(`${road.site.origin}/login`);
  await signIn(road, page, email);
  await page.goto(`${road.site.origin}/dashboard/usage`);
  return page;
}

const pane = (page: Page) => page.locator("[data-tab-pane]:not([inert])");
const columns = (page: Page) => pane(page).locator("[data-usage-day]");
const tile = (page: Page, label: string) => pane(page).locator(`[data-usage-tile="${label}"]`);

describe("an owner", () => {
  it("sees the tiles, a column per day of the last 30 and a row per agent", async () => {
    const page = await openUsage();
    await pane(page).getByRole("heading", { name: "Cost per day" }).waitFor();
    expect(await columns(page).count()).toBe(30);
    expect(
      await pane(page).getByRole("button", { name: "30 days" }).getAttribute("aria-pressed"),
    ).toBe("true");
    expect(await tile(page, "Cost").textContent()).toMatch(
      /^Cost\$\d+\.\d{2}\+ 1 on subscription$/,
    );
    expect(await tile(page, "Tokens").textContent()).toMatch(/^Tokens\d+(\.\d)?[kM]$/);
    expect(await tile(page, "Cache hit").textContent()).toMatch(/^Cache hit\d+%$/);
    await pane(page)
      .getByText(`${USAGE_SOURCE_ERROR.message}. The numbers below leave it out.`)
      .waitFor();

    const rows = pane(page).locator("[data-usage-agent]");
    expect(await rows.evaluateAll((r) => r.map((e) => e.getAttribute("data-usage-agent")))).toEqual(
      USAGE_AGENTS.map((a) => a.agent_id),
    );
    const relay = pane(page).locator('[data-usage-agent="nw-relay"]');
    expect(await relay.textContent()).toContain("Self-hosted");
    expect(await relay.locator("td").nth(5).textContent()).toBe("Subscription");
    const scout = pane(page).locator('[data-usage-agent="nw-scout"]');
    expect(await scout.textContent()).toContain("Managed");
    expect(await scout.textContent()).toContain(
      "anthropic · claude-opus-4-6, moonshot · kimi-k3-1",
    );
    const star = pane(page).locator('[data-usage-agent="nw-ledger"] [title]').last();
    expect(await star.getAttribute("title")).toBe(
      "No price set for qwen3-coder-local; not included.",
    );
    // Echo ran only before this range: listed with nothing, in the shared colour.
    const echo = pane(page).locator('[data-usage-agent="nw-echo"]');
    expect(await echo.locator("td").nth(1).textContent()).toBe("0");
    expect(await echo.locator("[data-series-color]").getAttribute("data-series-color")).toBe(
      "var(--series-other)",
    );
  });

  it("shows a hovered day's breakdown and dims the other days", async () => {
    const page = await openUsage();
    const breakdown = pane(page).locator("[data-usage-breakdown]");
    await breakdown.getByText("Hover a day for its breakdown.").waitFor();
    const last = columns(page).last();
    const day = await last.getAttribute("data-usage-day");
    await last.hover();
    await expect.poll(() => breakdown.textContent()).toMatch(new RegExp(`^${day} · \\$\\d`));
    expect(await breakdown.textContent()).toContain("Scout $");
    const opacity = (column: ReturnType<typeof columns>) =>
      column.evaluate((e) => getComputedStyle(e).opacity);
    await expect.poll(() => opacity(columns(page).first()), { timeout: 5000 }).toBe("0.5");
    expect(await opacity(last)).toBe("1");
    await page.mouse.move(5, 5);
    await breakdown.getByText("Hover a day for its breakdown.").waitFor();
    await expect.poll(() => opacity(columns(page).first()), { timeout: 5000 }).toBe("1");
  });

  it("drops a slow answer for the range it left", async () => {
    await road.control.script({ origin: "app", method: "GET", path: "/api/usage", delayMs: 1500 });
    const page = await openUsage();
    const month = usageRange("30d", new Date());
    const slow = page.waitForResponse((r) => r.url().includes(`/api/usage?from=${month.from}&`));
    await pane(page).getByText("Loading…").waitFor();
    await pane(page).getByRole("button", { name: "7 days" }).click();
    await expect.poll(() => columns(page).count()).toBe(7);
    expect((await slow).status()).toBe(200);
    // The page had the slow answer in hand; it still shows the week.
    await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => done(null))));
    expect(await columns(page).count()).toBe(7);
    const asked = await road.control.requests({ method: "GET", path: "/api/usage" });
    expect(asked.map((r) => r.query.from)).toEqual([month.from, usageRange("7d", new Date()).from]);
  });

  it("shows the managed agents' spend against the monthly budget once the overview is in", async () => {
    const page = await openUsage();
    const spend = pane(page).getByRole("region", { name: "Managed agents' spend" });
    await spend.getByText(/spent of \$250\.00 this month/).waitFor();
  });

  it("switches between the three ranges", async () => {
    const page = await openUsage();
    await expect.poll(() => columns(page).count()).toBe(30);
    await pane(page).getByRole("button", { name: "This month" }).click();
    const today = new Date().getUTCDate();
    await expect.poll(() => columns(page).count()).toBe(today);
  });
});

describe("a member", () => {
  it("is told that only owners and admins see usage", async () => {
    const page = await openUsage("chen@northwind.test");
    await pane(page).getByText("Only org owners and admins can see usage.").waitFor();
    expect(await columns(page).count()).toBe(0);
  });
});
