// The home page's People tab in Chromium on the signed-in frame: the people
// table by the viewer's role, invitations with their link and cancel, a
// regenerated token shown once, and the query's person highlighted once.

import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import type { BrowserContext, Page } from "playwright-core";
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

async function openPeople(email: string, search = ""): Promise<Page> {
  const page = await context.newPage();
  page.setDefaultTimeout(10000);
  await page.goto(`${site.origin}/login`);
  await signIn(site, page, email);
  await page.goto(`${site.origin}/dashboard?tab=people${search}`);
  await page.getByRole("table", { name: "People" }).waitFor();
  return page;
}

const row = (page: Page, id: string) => page.locator(`[id="agent-${id}"]`);

describe("the People tab", () => {
  it("shows a plain member roles and states but no token action", async () => {
    const page = await openPeople("chen@northwind.test");
    await expect.poll(() => row(page, "nw-alice").textContent()).toContain("Owner");
    expect(await row(page, "nw-chen").textContent()).toContain("you");
    for (const name of ["Regenerate token", "Revoke access", "Delete agent"]) {
      expect(await page.getByRole("button", { name }).count()).toBe(0);
    }
  });

  it("invites a person, shows the link of the unsent mail, and cancels the invitation", async () => {
    const page = await openPeople("alice@northwind.test");
    await page.getByRole("button", { name: "Invite person" }).click();
    const dialog = page.getByRole("dialog", { name: "Invite User" });
    await dialog.getByLabel("Email address").fill("kim@northwind.test");
    await dialog.getByLabel("Role").selectOption("admin");
    await dialog.getByText("Can invite and remove users and manage agents").waitFor();
    await dialog.getByRole("button", { name: "Send Invite" }).click();
    await page.getByText("Invite created").waitFor();
    expect(await page.getByLabel("Invite link").inputValue()).toMatch(/\/invite\/inv_/);
    await page.getByRole("button", { name: "Copy" }).waitFor();
    const pending = page.getByRole("region", { name: "Pending Invites" });
    await pending.getByText("kim@northwind.test").waitFor();
    expect(await pending.textContent()).toContain("Admin · Expires");
    await pending.getByRole("button", { name: "Cancel" }).click();
    await pending.waitFor({ state: "detached" });
  });

  it("regenerates a person's token as the owner and shows the new one until dismissed", async () => {
    const page = await openPeople("alice@northwind.test");
    await row(page, "nw-chen").getByRole("button", { name: "Regenerate token" }).click();
    const confirm = page.getByRole("dialog", { name: "Regenerate token for Chen Wei?" });
    await confirm.getByRole("button", { name: "Regenerate" }).click();
    const card = page.getByRole("region", { name: "New token for Chen Wei" });
    await card.getByText("The old token no longer works. Copy the new one now.").waitFor();
    await card.getByRole("button", { name: "Dismiss" }).click();
    await card.waitFor({ state: "detached" });
    expect(await page.getByText("export OVELA_TOKEN=").count()).toBe(0);
  });

  it("highlights the query's person once, and an unknown id highlights nothing", async () => {
    const page = await openPeople("alice@northwind.test", "&agent=nw-priya");
    await expect.poll(() => row(page, "nw-priya").getAttribute("data-highlighted")).toBe("");
    await expect
      .poll(() => row(page, "nw-priya").getAttribute("data-highlighted"), { timeout: 6000 })
      .toBeNull();
    await page.goto(`${site.origin}/dashboard?tab=people&agent=nw-nobody`);
    await page.getByRole("table", { name: "People" }).waitFor();
    expect(await page.locator("[data-highlighted]").count()).toBe(0);
  });

  it("opens a person's direct message from their name", async () => {
    const page = await openPeople("alice@northwind.test");
    await row(page, "nw-bruno").locator(`button[title^="Message "]`).click();
    await page.waitForFunction(() => location.pathname.startsWith("/dashboard/rooms/dm."));
  });
});
