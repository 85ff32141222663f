// The Work steps panel in Chromium on the web build against the local
// service, opened from the Work card in the Work's own room: the reviewer
// approves and sends back, the owner skips.

import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import type { BrowserContext, Page } from "playwright-core";
import { signIn, startFrameSite, type FrameSite } from "./frame/framePage";

let site: FrameSite;
let context: BrowserContext;
const WORK = "work-release-0-2";
const PANEL = `[data-work-steps="${WORK}"]`;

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

async function openSteps(email: string): Promise<Page> {
  const page = await context.newPage();
  page.setDefaultTimeout(15000);
  await page.goto(`${site.origin}/login`);
  await signIn(site, page, email);
  await page.goto(`${site.origin}/dashboard/rooms/${WORK}`);
  const card = page.locator(`[data-tab-pane]:not([inert]) [data-work-card="${WORK}"]`).first();
  // The card reads the Work's steps from the room's details.
  await expect.poll(() => card.getAttribute("aria-label")).toMatch(/: 1 of 3 steps done\./);
  await card.click();
  await page.locator(PANEL).getByText("Ship the 0.2 release").waitFor();
  return page;
}

const step = (page: Page, id: string) => page.locator(`${PANEL} [data-step="${id}"]`);

describe("the Work steps panel", () => {
  it("lets the reviewer approve the step waiting on him", async () => {
    const page = await openSteps("bruno@northwind.test");
    await step(page, "s2").getByText("Waiting on your review").waitFor();
    await step(page, "s2").getByRole("button", { name: "Approve" }).click();
    await page.locator(PANEL).getByText("2 of 3 done").waitFor();
    expect(await step(page, "s2").locator('[data-step-mark="done"]').count()).toBe(1);
    const calls = await site.control.requests({
      path: `/v1/spaces/northwind/rooms/${WORK}/steps/s2/verify`,
      method: "POST",
    });
    expect(calls.map((c) => c.body)).toEqual([{ action: "approve" }]);
  });

  it("sends a step back with the reviewer's feedback", async () => {
    const page = await openSteps("bruno@northwind.test");
    await step(page, "s2").getByRole("button", { name: "Reject" }).click();
    const send = step(page, "s2").getByRole("button", { name: "Send back" });
    expect(await send.isDisabled()).toBe(true);
    await page.keyboard.type("Run it on Debian 12 as well.");
    await send.click();
    await step(page, "s2").getByText("You asked for changes").waitFor();
    await step(page, "s2").getByText("Run it on Debian 12 as well.").waitFor();
    expect(await step(page, "s2").getByText("Needs changes").count()).toBe(1);
  });

  it("opens beside another room for the Work that the router state names", async () => {
    const page = await context.newPage();
    page.setDefaultTimeout(15000);
    await page.goto(`${site.origin}/login`);
    await signIn(site, page, "bruno@northwind.test");
    await page.goto(`${site.origin}/dashboard`);
    await page.locator('nav[aria-label="Sidebar"]').waitFor();
    await page.evaluate((work) => {
      const state = { idx: 1, key: "steps", usr: { openSteps: work } };
      history.pushState(state, "", "/dashboard/rooms/release-train");
      dispatchEvent(new PopStateEvent("popstate", { state }));
    }, WORK);
    await step(page, "s2").getByText("Waiting on your review").waitFor();
    expect(await page.locator(PANEL).getByRole("button", { name: "View messages" }).count()).toBe(
      1,
    );
  });

  it("lets the owner skip a step that has not started", async () => {
    const page = await openSteps("alice@northwind.test");
    await step(page, "s2").getByText("Waiting on Bruno Silva to review").waitFor();
    expect(await step(page, "s2").getByRole("button", { name: "Approve" }).count()).toBe(0);
    await step(page, "s3").getByRole("button", { name: "Skip" }).click();
    await step(page, "s3").getByText("Skipped").waitFor();
    await page.locator(PANEL).getByText("2 of 3 done").waitFor();
  });
});
