// The auto-agent banner in Chromium on the web build: it reads the space's
// automatically created agent from the shared managed overview of the local
// service, whose state the tests set through the service's control.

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
  context = await site.browser.newContext({ viewport: { width: 1280, height: 800 } });
});

async function openFrame(email = "alice@northwind.test"): Promise<Page> {
  const page = await context!.newPage();
  page.setDefaultTimeout(10000);
  await page.goto(`${site.origin}/login`);
  await signIn(site, page, email);
  await page.goto(`${site.origin}/dashboard`);
  await page.waitForSelector(FRONT_PAGE);
  return page;
}

const banner = (page: Page) => page.locator('[data-banner="auto-agent"]');

describe("the auto-agent banner", () => {
  it("tells an owner that setting up the agent failed, and notes a retry that failed again", async () => {
    await site.control.setAutoAgent("northwind", "failed", "Sandbox quota reached");
    const page = await openFrame();
    await expect
      .poll(() => banner(page).textContent())
      .toBe("Couldn't set up this workspace's agent. Sandbox quota reached. Try againDismiss");
    const mark = await site.control.mark();
    await banner(page).getByRole("button", { name: "Try again" }).click();
    await expect
      .poll(() => banner(page).textContent())
      .toContain("Tried again just now; the next try can start in about a minute.");
    const asked = await site.control.requests({
      origin: "app",
      method: "GET",
      path: "/api/managed",
      since: mark,
    });
    expect(asked.length).toBeGreaterThan(0);
  });

  it("lets a member dismiss the waiting notice, which stays away after a reload", async () => {
    await site.control.setAutoAgent("northwind", "pending");
    const page = await openFrame("chen@northwind.test");
    await expect
      .poll(() => banner(page).textContent())
      .toContain("This workspace's agent isn't set up yet.");
    await banner(page).getByRole("button", { name: "Dismiss" }).click();
    expect(await banner(page).count()).toBe(0);
    await page.reload();
    await page.waitForSelector(FRONT_PAGE);
    await site.control.waitForRequests({ origin: "app", method: "GET", path: "/api/managed" }, 2);
    expect(await banner(page).count()).toBe(0);
  });

  it("shows nothing once the agent is set up, nor where the server offers no managed agents", async () => {
    const page = await openFrame();
    await site.control.waitForRequests({ origin: "app", method: "GET", path: "/api/managed" });
    expect(await banner(page).count()).toBe(0);
    await site.control.setAutoAgent("harbor", "failed", "never shown");
    const harbor = await openFrame("dana@harbor.test");
    const answers = await site.control.waitForRequests(
      { origin: "app", method: "GET", path: "/api/managed" },
      2,
    );
    expect(answers.at(-1)?.status).toBe(503);
    expect(await banner(harbor).count()).toBe(0);
  });
});
