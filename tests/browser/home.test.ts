// The home page and the Works page in Chromium on the web build against the
// local service: the board's buckets and its stored view, the space sheet
// from the query, the tour, deleting a channel, using a template, the phone
// layout, and the first-run card of a new organisation.

import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import type { BrowserContext, Page } from "playwright-core";
import { FRONT_PAGE, signIn, startFrameSite, type FrameSite } from "./frame/framePage";

let site: FrameSite;
let context: BrowserContext | undefined;

beforeAll(async () => {
  site = await startFrameSite();
});

afterAll(async () => {
  await site?.close();
});

beforeEach(async () => {
  await site.control.reset();
  await context?.close();
  context = undefined;
});

async function open(
  path: string,
  { width = 1280, tourDone = true, touch = false } = {},
): Promise<Page> {
  context = await site.browser.newContext({
    viewport: { width, height: 800 },
    ...(touch ? { hasTouch: true, isMobile: true } : {}),
  });
  const page = await context.newPage();
  page.setDefaultTimeout(10000);
  await page.goto(`${site.origin}/login`);
  await signIn(site, page, "alice@northwind.test", { tourDone });
  await page.goto(`${site.origin}${path}`);
  await page.waitForSelector(FRONT_PAGE);
  return page;
}

const pathOf = (page: Page) => page.evaluate(() => location.pathname + location.search);
const cardsOf = (page: Page, section: string) =>
  page
    .locator(`[data-board-section="${section}"] [data-board-card]`)
    .evaluateAll((cards) => cards.map((c) => c.getAttribute("data-board-card")));

describe("the Home board", () => {
  it("sorts alice's tasks and docs into their buckets and keeps the chosen view across a reload", async () => {
    const page = await open("/dashboard");
    await page.locator('[data-board-section="Needs you"]').waitFor();
    const needsYou = await cardsOf(page, "Needs you");
    expect(needsYou).toEqual(
      expect.arrayContaining([
        "task-ci-cache",
        "task-changelog-feed",
        "doc-release-notes",
        "doc-api-guide",
        "doc-roadmap",
      ]),
    );
    expect(needsYou).not.toContain("task-standup-notes");
    expect(await cardsOf(page, "To do")).toEqual(
      expect.arrayContaining(["task-onboarding-copy", "task-standup-notes"]),
    );
    const done = await cardsOf(page, "Done this week");
    expect(done).toEqual(
      expect.arrayContaining(["task-invoice-export", "task-beta-survey", "doc-security-review"]),
    );
    for (const gone of ["task-legacy-cleanup", "doc-brand-guide", "doc-old-pricing"]) {
      expect(await page.locator(`[data-board-card="${gone}"]`).count()).toBe(0);
    }

    const show = page.getByRole("radiogroup", { name: "Show" });
    await show.getByRole("radio", { name: /^Docs/ }).click();
    await expect.poll(() => cardsOf(page, "Done this week")).toEqual(["doc-security-review"]);
    await page.reload();
    await page.waitForSelector(FRONT_PAGE);
    await expect
      .poll(() => show.getByRole("radio", { name: /^Docs/ }).getAttribute("aria-checked"))
      .toBe("true");
    expect(await cardsOf(page, "Done this week")).toEqual(["doc-security-review"]);
  });

  it("opens the space sheet from ?tab=space and leaves the address at /dashboard", async () => {
    const page = await open("/dashboard?tab=space");
    await page.getByRole("dialog", { name: "Space" }).waitFor();
    expect(await pathOf(page)).toBe("/dashboard");
  });

  it("shows a new organisation the first-run card", async () => {
    const page = await open("/dashboard");
    await page.evaluate(async (app) => {
      const res = await fetch(`${app}/api/orgs`, {
        method: "POST",
        credentials: "include",
        headers: { "Content-Type": "application/json" },
        body: JSON.stringify({ name: "Fresh Start", product: "teams" }),
      });
      const body = await res.json();
      localStorage.setItem("ovela_token", body.membership.ovela_token);
      localStorage.setItem("ovela_refresh", body.membership.ovela_refresh_token);
      localStorage.setItem("ovela_space", body.org.space_id);
      localStorage.setItem("ovela_agent", body.membership.ovela_agent_id);
      localStorage.setItem("ovela_org", JSON.stringify(body.org));
      localStorage.setItem("ovela_orgs", JSON.stringify(body.orgs));
    }, site.service.origins.app);
    await page.reload();
    await page.getByRole("heading", { name: "Start your first piece of work" }).waitFor();
    expect(await page.locator('[data-tour="first-task"]').textContent()).toBe("New task");
  });
});

describe("the tour", () => {
  it("runs to the end from ?tour=1, clears the query, and does not start again", async () => {
    const page = await open("/dashboard?tour=1");
    const card = page.locator("[data-tour-card]");
    await card.waitFor();
    const titles: string[] = [];
    for (let i = 0; i < 4; i++) {
      titles.push((await card.locator("h2").textContent()) ?? "");
      await card.getByRole("button", { name: "Next" }).click();
    }
    expect(titles).toEqual([
      "Home is your work",
      "Inbox is what waits on you",
      "Channels are where it is discussed",
      "Your account and the space",
    ]);
    expect(await card.locator("h2").textContent()).toBe("End of the tour");
    await card.getByRole("button", { name: "Create your first task" }).click();
    await page.getByRole("dialog", { name: "New task" }).waitFor();
    expect(await card.count()).toBe(0);
    await expect.poll(() => pathOf(page)).toBe("/dashboard");
    expect(await page.evaluate(() => localStorage.getItem("ovela_tour_done"))).toBe("1");

    await page.reload();
    await page.waitForSelector(FRONT_PAGE);
    await page.locator("[data-home-board]").waitFor();
    expect(await page.locator("[data-tour-card]").count()).toBe(0);
  });

  it("starts by itself on a first visit and stays away once skipped", async () => {
    const page = await open("/dashboard", { tourDone: false });
    await page.locator("[data-tour-card]").getByRole("button", { name: "Skip tour" }).click();
    expect(await page.locator("[data-tour-card]").count()).toBe(0);
    await page.reload();
    await page.locator("[data-home-board]").waitFor();
    expect(await page.locator("[data-tour-card]").count()).toBe(0);
  });
});

describe("the lists", () => {
  it("deletes a channel and refreshes the list", async () => {
    const page = await open("/dashboard?tab=rooms&filter=groups");
    const row = page.locator('[data-room-row="random"]');
    await row.hover();
    const mark = await site.control.mark();
    await row.getByRole("button", { name: "Delete channel" }).click();
    const dialog = page.getByRole("dialog", { name: 'Delete channel "random"?' });
    await dialog.getByRole("button", { name: "Delete" }).click();
    await row.waitFor({ state: "detached" });
    await site.control.waitForRequests({ method: "GET", path: "/v1/spaces/northwind/rooms" });
    const deletes = await site.control.requests({
      method: "DELETE",
      path: "/v1/spaces/northwind/rooms/random",
      since: mark,
    });
    expect(deletes).toHaveLength(1);
  });
});

describe("the Works page", () => {
  it("makes a new Work from a template and opens its room", async () => {
    const page = await open("/dashboard/works");
    const tabs = page.getByRole("radiogroup", { name: "Works" });
    expect(await tabs.getByRole("radio").allTextContents()).toEqual([
      "Active 1",
      "Queued 1",
      "Done 1",
      "Templates 2",
      "Schedules 2",
    ]);
    await tabs.getByRole("radio", { name: /^Templates/ }).click();
    await page.getByRole("button", { name: "Use Weekly report" }).click();
    await page.waitForFunction(() => /^\/dashboard\/rooms\/work-/.test(location.pathname));
  });
});

describe("phones", () => {
  it("show the tab bar, offer Delete channel on a long press, and put the tour card at the top", async () => {
    const page = await open("/dashboard?tab=rooms&filter=groups", { width: 390, touch: true });
    const bar = page.getByTestId("mobile-tabs");
    const box = (await bar.boundingBox())!;
    expect(Math.round(box.y + box.height)).toBe(800);
    expect(await bar.getByRole("button").allTextContents()).toEqual([
      "Home",
      "Works",
      expect.stringMatching(/^(\d+\+?)?Chats$/),
      "Menu",
    ]);

    const row = page.locator('[data-room-row="design"]');
    const rect = (await row.boundingBox())!;
    const cdp = await context!.newCDPSession(page);
    const point = { x: rect.x + 40, y: rect.y + rect.height / 2 };
    await cdp.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: [point] });
    await page.getByRole("button", { name: "Delete channel" }).waitFor();
    await cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });

    await page.goto(`${site.origin}/dashboard?tour=1`);
    const card = page.locator("[data-tour-card]");
    await card.waitFor();
    expect(await card.getAttribute("data-tour-card")).toBe("top");
  });
});
