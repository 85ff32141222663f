// Creating managed agents and the code-hosting, key and spend cards in
// Chromium on the managed cards page (production build, real style sheet,
// useManaged over the local service): alice creates an agent on the GitHub
// App and one on a token, a token agent takes no 26th repository, ten
// labelled keys leave no "Add key", and a gateway address ending in "/v1"
// cannot be saved. With SHOTS_DIR set it also takes the cards' screenshots
// for an owner and a member.

import tailwindcss from "@tailwindcss/vite";
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import type { BrowserContext, Page } from "playwright-core";
import { buildSite, startBrowserRoad, type BrowserRoad } from "./harness";

let road: BrowserRoad;
let context: BrowserContext;

beforeAll(async () => {
  road = await startBrowserRoad((origins) =>
    buildSite(origins, {
      configFile: false,
      root: `${import.meta.dirname}/managedCards`,
      envPrefix: "OVELA_",
      plugins: [tailwindcss()],
      build: { target: "es2022", modulePreload: { polyfill: false } },
    }),
  );
});

afterAll(async () => {
  await road?.close();
});

beforeEach(async () => {
  await road.control.reset();
  await context?.close();
  context = await road.browser.newContext({ viewport: { width: 1000, height: 900 } });
});

async function openCards(email = "alice@northwind.test"): Promise<Page> {
  const page = await context.newPage();
  page.setDefaultTimeout(10000);
  await page.goto(`${road.site.origin}/`);
  await page.waitForSelector("body[data-ready='1']", { state: "attached" });
  await page.evaluate(
    async ({ app, email }) => {
      await window.managedCards.signIn(app, email);
      window.managedCards.mount();
    },
    { app: road.service.origins.app, email },
  );
  await page.locator("[data-card='routes']").waitFor();
  return page;
}

const createBodies = async (since: number) =>
  (await road.control.requests({ origin: "app", path: "/api/managed/agents", since }))
    .filter((r) => r.method === "POST")
    .map((r) => r.body);

describe("the new managed agent wizard", () => {
  it("creates an agent on the GitHub App, then one on a token", async () => {
    const page = await openCards();
    const mark = await road.control.mark();
    const dialog = page.getByRole("dialog", { name: "New managed agent" });

    await page.getByRole("button", { name: "New managed agent" }).click();
    await dialog.getByLabel("Name").fill("Reviewer");
    await dialog.getByRole("button", { name: "Next: GitHub access" }).click();
    await dialog.getByRole("checkbox", { name: "northwind-labs/engine" }).check();
    await dialog.getByRole("button", { name: "Next: review" }).click();
    expect(await dialog.locator("dl").textContent()).toContain("GitHubovela app · northwind-labs");
    await dialog.getByRole("button", { name: "Create agent" }).click();
    await dialog.waitFor({ state: "detached" });
    await page.getByText("Reviewer is ready. Mention it in a channel to give it work.").waitFor();
    await expect
      .poll(() => page.locator("[data-cards='agents']").textContent())
      .toContain("Reviewer");

    await page.getByRole("button", { name: "New managed agent" }).click();
    await dialog.getByLabel("Name").fill("Tokenbot");
    await dialog.getByRole("button", { name: "Next: GitHub access" }).click();
    await dialog.getByText("Access token", { exact: true }).click();
    const submit = dialog.locator("button[type='submit']");
    expect(await submit.textContent()).toBe("Check the token first");
    const field = dialog.getByLabel("Personal access token");
    expect(await field.getAttribute("type")).toBe("password");
    await field.fill("github_pat_abc123");
    await field.press("Enter");
    await dialog.getByText("@alice-nw").waitFor();
    await dialog.getByRole("checkbox", { name: "northwind-labs/docs-site" }).check();
    await submit.click();
    expect(await dialog.locator("dl").textContent()).toContain("Token · @alice-nw");
    await dialog.getByRole("button", { name: "Create agent" }).click();
    await dialog.waitFor({ state: "detached" });

    expect(await createBodies(mark)).toEqual([
      {
        name: "Reviewer",
        max_run_cost_usd: 10,
        repos: ["northwind-labs/engine"],
        installation_id: 41822907,
      },
      {
        name: "Tokenbot",
        max_run_cost_usd: 10,
        repos: ["northwind-labs/docs-site"],
        github_token: "github_pat_abc123",
      },
    ]);
  });

  it("refuses a 26th repository on a token", async () => {
    const page = await openCards();
    const dialog = page.getByRole("dialog", { name: "New managed agent" });
    await page.getByRole("button", { name: "Use an access token instead" }).click();
    await dialog.getByLabel("Name").fill("Wide");
    await dialog.getByRole("button", { name: "Next: GitHub access" }).click();
    await dialog.getByLabel("Personal access token").fill("ghp_classic123");
    await dialog.getByRole("button", { name: "Check token" }).click();
    await dialog.getByText("This token reaches every repo you can.", { exact: false }).waitFor();
    const boxes = dialog.getByRole("checkbox");
    expect(await boxes.count()).toBe(30);
    for (let i = 0; i < 25; i += 1) await boxes.nth(i).check();
    expect(await dialog.getByText("25 of up to 25").count()).toBe(1);
    expect(await boxes.nth(25).isDisabled()).toBe(true);
  });
});

describe("the GitHub card", () => {
  it("adds typed repositories to a token agent up to 25", async () => {
    const page = await openCards();
    const quill = page.locator("[data-token-agent='Quill']");
    await quill.getByRole("button", { name: "Change repos" }).click();
    const add = quill.getByLabel("Add a repo");
    for (let i = 1; i < 25; i += 1) {
      await add.fill(`northwind-labs/extra-${i}`);
      await add.press("Enter");
    }
    expect(await quill.getByText("25 of up to 25").count()).toBe(1);
    await add.fill("northwind-labs/one-more");
    expect(await quill.getByRole("button", { name: "Add", exact: true }).isDisabled()).toBe(true);
    await add.press("Enter");
    expect(await quill.getByRole("checkbox").count()).toBe(25);
  });
});

describe("the API keys card", () => {
  it("has no Add key with ten labelled keys", async () => {
    const page = await openCards();
    await page.evaluate(async (app) => {
      for (let i = 1; i <= 8; i += 1) {
        await fetch(`${app}/api/managed/llm-keys/extra-${i}`, {
          method: "PUT",
          credentials: "include",
          headers: { "Content-Type": "application/json" },
          body: JSON.stringify({ provider: "anthropic", api_key: `sk-ant-${"x".repeat(24)}${i}` }),
        });
      }
    }, road.service.origins.app);
    await page.evaluate(() => window.dispatchEvent(new Event("focus")));
    const card = page.locator("[data-card='api-keys']");
    await expect.poll(() => card.locator("[data-llm-key]").count()).toBe(10);
    expect(await page.getByRole("button", { name: "Add key" }).count()).toBe(0);
    expect(await card.getByText("Maximum 10 keys per org reached.").count()).toBe(1);
  });

  it("does not save a gateway address ending in /v1", async () => {
    const page = await openCards();
    await page.getByRole("button", { name: "Add key" }).first().click();
    await page.getByLabel("Label").fill("Gateway A");
    expect(await page.getByLabel("Label").inputValue()).toBe("gatewaya");
    const base = page.getByLabel("Base URL (optional)");
    await base.fill("https://gw.northwind.test/v1");
    await page.getByLabel("Gateway key").fill("gw-key-0123456789");
    const save = page.locator("[data-card='api-keys'] button[type='submit']");
    expect(await save.isDisabled()).toBe(true);
    expect(await base.getAttribute("aria-invalid")).toBe("true");
    await base.fill("https://gw.northwind.test");
    expect(await save.isDisabled()).toBe(false);
  });
});

describe("screenshots", () => {
  const dir = process.env.SHOTS_DIR;
  it.skipIf(!dir).each([
    ["owner", "alice@northwind.test"],
    ["member", "chen@northwind.test"],
  ])("of the cards for an %s", async (who, email) => {
    const page = await openCards(email);
    await page.locator("[data-card='github']").waitFor();
    await page.screenshot({ path: `${dir}/cards-${who}.png`, fullPage: true });
  });

  it.skipIf(!dir)("of the wizard's access step on a token", async () => {
    const page = await openCards();
    await page.getByRole("button", { name: "Use an access token instead" }).click();
    const dialog = page.getByRole("dialog", { name: "New managed agent" });
    await dialog.getByLabel("Name").fill("Fixer");
    await dialog.getByRole("button", { name: "Next: GitHub access" }).click();
    await dialog.getByLabel("Personal access token").fill("github_pat_abc123");
    await dialog.getByRole("button", { name: "Check token" }).click();
    await dialog.getByText("@alice-nw").waitFor();
    await dialog.getByRole("checkbox").first().check();
    await page.screenshot({ path: `${dir}/wizard-token.png` });
  });
});
