// The early-access landing in Chromium on the signed-in frame: dana's Harbor
// Goods server offers no managed agents (503), so "CS Agent" shows the
// landing; she sends a request and, on a later visit, is on the list with
// her request filled in.

import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import type { BrowserContext } from "playwright-core";
import { signIn, startFrameSite, type FrameSite } from "./frame/framePage";

let site: FrameSite;
let context: BrowserContext;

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

describe("the early-access landing", () => {
  it("takes dana's request from CS Agent and shows it on her next visit", async () => {
    const page = await context.newPage();
    page.setDefaultTimeout(10000);
    await page.goto(`${site.origin}/login`);
    await signIn(site, page, "dana@harbor.test");
    await page.goto(`${site.origin}/dashboard`);
    await page.getByRole("link", { name: "CS Agent" }).first().click();
    const landing = page.getByRole("dialog", { name: "Agents" }).locator("[data-managed-landing]");
    await landing.getByRole("heading", { name: "Agents that work on your GitHub repos" }).waitFor();
    const shots = process.env.SHOTS_DIR;
    if (shots) await page.screenshot({ path: `${shots}/landing.png` });

    await landing.getByRole("button", { name: "Get early access" }).click();
    await landing.getByRole("button", { name: "Request early access" }).click();
    await landing.getByText("Tell us which repos or GitHub org").waitFor();
    await landing
      .getByLabel("Which repos or GitHub org should agents work on?")
      .fill("harbor/shop");
    await landing.getByText("Triage failing CI").click();
    await landing.getByText("6-20").click();
    await landing.getByLabel("What would you pay per month? (optional, USD)").fill("80");
    await landing.getByRole("button", { name: "Request early access" }).click();
    await page.getByText("Thanks, you're on the list").waitFor();
    await landing.getByText("You're on the list").waitFor();
    const events = await site.control.managedEvents("harbor");
    expect(events).toEqual(["managed_landing_view", "managed_cta_click"]);

    await page.reload();
    await page.getByRole("link", { name: "CS Agent" }).first().click();
    await landing.getByText("You're on the list").waitFor();
    await landing.getByRole("button", { name: "Update your request" }).click();
    expect(
      await landing.getByLabel("Which repos or GitHub org should agents work on?").inputValue(),
    ).toBe("harbor/shop");
    expect(
      await landing.getByLabel("What would you pay per month? (optional, USD)").inputValue(),
    ).toBe("80");
    expect(await landing.getByRole("button", { name: "Update request" }).count()).toBe(1);
  });
});
