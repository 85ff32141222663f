// The agents page in Chromium on the signed-in frame: alice adds a
// self-hosted bot, picks the coding CLI for its run command, and the token
// is gone once the card is dismissed.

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

describe("the agents page", () => {
  it("adds a self-hosted bot and shows its token with the run command once", async () => {
    const page = await context.newPage();
    page.setDefaultTimeout(10000);
    await page.goto(`${site.origin}/login`);
    await signIn(site, page, "alice@northwind.test");
    await page.goto(`${site.origin}/dashboard/agents`);
    const sheet = page.getByRole("dialog", { name: "Agents" });
    await sheet.getByRole("button", { name: "New agent" }).click();
    await sheet.getByRole("menuitem", { name: /Self-hosted bot/ }).click();
    const form = page.getByRole("dialog", { name: "New self-hosted bot" });
    await form.getByPlaceholder("My Bot").fill("Deploy Bot");
    await form.getByPlaceholder("my-bot").fill("Deploy_Bot!");
    expect(await form.getByPlaceholder("my-bot").inputValue()).toBe("deploybot");
    await form.getByRole("button", { name: "Add bot" }).click();
    const card = sheet.getByRole("region", { name: "Deploy Bot is ready" });
    await card.getByText("Shown once. Copy it now.").waitFor();
    await card.getByRole("tab", { name: "Codex" }).click();
    await card.getByText("--harness codex").waitFor();
    await card.getByRole("button", { name: "Dismiss" }).click();
    await card.waitFor({ state: "detached" });
    expect(await page.getByText("export OVELA_TOKEN=").count()).toBe(0);
  });
});
