// The Connections page in Chromium on the signed-in frame: the sections a
// member gets, the edition's title, the note on what the server lacks, the
// landing without managed agents, kept state across sections, and the
// narrow list-or-section layout with its back button.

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

async function open(email: string, path: string, width = 1280): Promise<Page> {
  await context.close();
  context = await site.browser.newContext({ viewport: { width, height: 800 } });
  const page = await context.newPage();
  page.setDefaultTimeout(10000);
  await page.goto(`${site.origin}/login`);
  await signIn(site, page, email);
  await page.goto(`${site.origin}${path}`);
  return page;
}

const sectionList = (page: Page, title = "Connections") =>
  page.getByRole("navigation", { name: `${title} sections` });

const sectionNames = (page: Page, title?: string) =>
  sectionList(page, title).getByRole("link").allTextContents();

describe("the Connections page", () => {
  it("gives a plain member GitHub, connectors, API keys and internet access only", async () => {
    const page = await open("chen@northwind.test", "/dashboard/connections");
    await expect
      .poll(() => sectionNames(page))
      .toEqual(["GitHub", "Connectors", "API keys", "Internet access"]);
    // The first one is shown; the others are mounted but hidden.
    await page.locator('[data-section-panel="github"]').getByText("GitHub").first().waitFor();
    expect(await page.locator('[data-section-panel="keys"]').isHidden()).toBe(true);
  });

  it("never shows WhatsApp in the teams edition and is titled Connections", async () => {
    const page = await open("alice@northwind.test", "/dashboard/connections/whatsapp");
    await page.getByRole("main", { name: "Connections" }).waitFor();
    await expect.poll(() => sectionNames(page)).toContain("GitHub");
    expect(await sectionNames(page)).not.toContain("WhatsApp");
    expect(await page.locator('[data-section-panel="whatsapp"]').count()).toBe(0);
    // An unavailable route section shows the first available one.
    expect(await page.locator('[data-section-panel="github"]').isVisible()).toBe(true);
    await page.getByRole("heading", { name: "Connections" }).waitFor();
  });

  it("is titled Settings in the business edition", async () => {
    const page = await open("dana@harbor.test", "/dashboard/connections");
    await page.getByRole("main", { name: "Settings" }).waitFor();
    await page.getByRole("heading", { name: "Settings" }).waitFor();
  });

  it("puts WhatsApp first for a business owner whose server offers managed agents", async () => {
    // Harbor's own server offers no managed agents; here it answers an overview.
    await site.control.script({
      origin: "app",
      method: "GET",
      path: "/api/managed",
      status: 200,
      body: { can_manage: true },
      times: 50,
    });
    const page = await open("dana@harbor.test", "/dashboard/connections");
    await expect.poll(async () => (await sectionNames(page, "Settings"))[0]).toBe("WhatsApp");
    const panel = page.locator('[data-section-panel="whatsapp"]');
    await panel.getByText("109876543210987").first().waitFor();
    await panel.getByText("Last reply not delivered", { exact: false }).waitFor();
  });

  it("names the sections this server lacks and leaves them out of the list", async () => {
    // Names join the note in the order they are found: the MCP answer comes second.
    await site.control.script(
      { origin: "app", method: "GET", path: "/api/hooks-admin/routes", status: 404, times: 20 },
      {
        origin: "app",
        method: "GET",
        path: "/api/managed/mcp-servers",
        status: 404,
        times: 20,
        delayMs: 600,
      },
    );
    const page = await open("alice@northwind.test", "/dashboard/connections/webhooks");
    const note = page.getByRole("note");
    await expect
      .poll(() => note.textContent(), { timeout: 5000 })
      .toBe("Not on this server yet: incoming webhooks and MCP servers.");
    const names = await sectionNames(page);
    expect(names).not.toContain("Incoming webhooks");
    expect(names).not.toContain("MCP servers");
  });

  it("shows the managed landing and no section while the overview answers 503", async () => {
    await site.control.script({
      origin: "app",
      method: "GET",
      path: "/api/managed",
      status: 503,
      times: 50,
      body: { error: "Managed agents are not available on this server" },
    });
    const page = await open("alice@northwind.test", "/dashboard/connections/github");
    await page.getByRole("main", { name: "Connections" }).waitFor();
    await expect.poll(() => page.locator("[data-managed-landing]").count()).toBeGreaterThan(0);
    expect(await page.locator("[data-section-panel]").count()).toBe(0);
  });

  it("opens the new-agent wizard on the token route from GitHub, for managers only", async () => {
    const page = await open("alice@northwind.test", "/dashboard/connections/github");
    await page.getByRole("button", { name: "Use an access token instead" }).click();
    const dialog = page.getByRole("dialog", { name: "New managed agent" });
    await dialog.getByLabel("Name").fill("Tokened");
    await dialog.getByRole("button", { name: "Next: GitHub access" }).click();
    await dialog.getByLabel("Personal access token").waitFor();

    const member = await open("chen@northwind.test", "/dashboard/connections/github");
    await member.locator('[data-section-panel="github"]').getByText("GitHub").first().waitFor();
    expect(await member.getByRole("button", { name: "Use an access token instead" }).count()).toBe(
      0,
    );
  });

  it("keeps a half-filled form when the member switches sections and back", async () => {
    const page = await open("alice@northwind.test", "/dashboard/connections/webhooks");
    const panel = page.locator('[data-section-panel="webhooks"]');
    await panel.getByRole("button", { name: "Add webhook" }).click();
    await panel.getByPlaceholder("CI main").fill("Nightly build");
    await sectionList(page).getByRole("link", { name: "GitHub" }).click();
    await page.locator('[data-section-panel="github"]').waitFor();
    expect(await panel.isHidden()).toBe(true);
    await sectionList(page).getByRole("link", { name: "Incoming webhooks" }).click();
    expect(await panel.getByPlaceholder("CI main").inputValue()).toBe("Nightly build");
  });
});

describe("the Connections page at 390 px", () => {
  it("shows the list, then a section with its back button", async () => {
    const page = await open("alice@northwind.test", "/dashboard/connections", 390);
    await sectionList(page).getByRole("link", { name: "API keys" }).click();
    await page.waitForFunction(() => location.pathname === "/dashboard/connections/keys");
    await expect.poll(() => sectionList(page).count()).toBe(0);
    const panel = page.locator('[data-section-panel="keys"]');
    await panel.waitFor();
    // The header names the section: the card's own title is for screen readers only.
    const title = panel.locator("[data-tab-title]").first();
    expect(await title.evaluate((el) => getComputedStyle(el).position)).toBe("absolute");
    expect(await title.textContent()).toContain("API keys");
    expect(await panel.locator("[data-tab-icon]").first().isVisible()).toBe(false);
    await expect
      .poll(() => page.getByTestId("mobile-header-title").allTextContents())
      .toContain("API keys");
    await page.getByRole("button", { name: "Back" }).click();
    await page.waitForFunction(() => location.pathname === "/dashboard/connections");
    await sectionList(page).waitFor();
  });

  it("goes back from a fresh tab by replacing the address with the page", async () => {
    const page = await open("alice@northwind.test", "/dashboard/connections/github", 390);
    await page.locator('[data-section-panel="github"]').waitFor();
    const before = await page.evaluate(() => history.length);
    await page.getByRole("button", { name: "Back" }).click();
    await page.waitForFunction(() => location.pathname === "/dashboard/connections");
    expect(await page.evaluate(() => history.length)).toBe(before);
    await sectionList(page).waitFor();
  });
});
