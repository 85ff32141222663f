// The agent details reached in the frame: from an agent of the Space sheet's
// People tab, over the real providers and the local service.

import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import type { BrowserContext, Page } from "playwright-core";
import { signIn, startFrameSite, type FrameSite } from "./frame/framePage";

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

async function openSpacePeople(email: string): Promise<Page> {
  const page = await context!.newPage();
  page.setDefaultTimeout(10000);
  await page.goto(`${site.origin}/login`);
  await signIn(site, page, email);
  await page.goto(`${site.origin}/dashboard`);
  await page.waitForSelector("[data-tab-pane]:not([inert]) [data-not-yet-available]");
  await page.getByRole("button", { name: "Account menu" }).first().click();
  await page
    .getByRole("menu", { name: "Account" })
    .getByRole("menuitem", { name: "Space" })
    .click();
  await page.getByRole("dialog", { name: "Space" }).getByRole("tab", { name: "People" }).click();
  return page;
}

describe("the agent details from the Space sheet", () => {
  it("show a managed agent's runs and settings, and its own status opens its recent activity", async () => {
    const page = await openSpacePeople("alice@northwind.test");
    await page.getByRole("button", { name: "Details of Quill" }).click();
    const sheet = page.getByRole("dialog", { name: "Quill" });
    await sheet.getByRole("form", { name: "Settings for Quill" }).waitFor();
    await sheet.getByRole("list", { name: "Recent runs" }).waitFor();
    const status = sheet.getByRole("button", {
      name: "Quill: idle · Docs are up to date. Show recent activity",
    });
    await status.click();
    const popover = page.getByRole("dialog", { name: "Quill: recent activity" });
    await popover.getByText("Drafting the release notes").waitFor();
    expect(await popover.textContent()).toContain("working · #release-train");
    // A press outside closes the popover and leaves the sheet open.
    await sheet.getByRole("heading", { name: "Setup" }).click();
    await expect.poll(() => popover.count()).toBe(0);
    expect(await sheet.count()).toBe(1);
  });

  it("show a member the live run without Stop or the settings form", async () => {
    const page = await openSpacePeople("chen@northwind.test");
    await page.getByRole("button", { name: "Details of Scout" }).click();
    const sheet = page.getByRole("dialog", { name: "Scout" });
    await sheet.locator("[data-live-run]").getByText("Working in #engineering").waitFor();
    expect(await sheet.getByRole("button", { name: "Stop", exact: true }).count()).toBe(0);
    expect(await sheet.getByRole("form").count()).toBe(0);
  });
});
