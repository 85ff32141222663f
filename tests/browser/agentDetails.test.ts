// The agent list and details in Chromium on the web build, against the
// managed agents of the local service: an owner stops a live run and saves a
// budget (confirming the restart), a member sees the details read-only, and
// the recent-activity popover opens above a button near the bottom edge.

import { fileURLToPath } from "node:url";
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import type { BrowserContext, Page } from "playwright-core";
import { signIn, startFrameSite, type FrameSite } from "./frame/framePage";

let site: FrameSite;
let context: BrowserContext | undefined;

beforeAll(async () => {
  site = await startFrameSite(fileURLToPath(new URL("./agents", import.meta.url)));
});

afterAll(async () => {
  await site?.close();
});

beforeEach(async () => {
  await site.control.reset();
  await context?.close();
  context = await site.browser.newContext({ viewport: { width: 1280, height: 800 } });
});

async function openDetails(email: string, agent: string): Promise<Page> {
  const page = await context!.newPage();
  page.setDefaultTimeout(10000);
  await page.goto(`${site.origin}/`);
  await signIn(site, page, email);
  await page.goto(`${site.origin}/?agent=${agent}`);
  await page.waitForSelector(`[data-agent-details="${agent}"]`);
  return page;
}

const details = (page: Page) => page.locator("[data-details-pane]");

describe("the agent details", () => {
  it("lets an owner save a budget, confirming the restart of the working agent, and stop its run", async () => {
    const page = await openDetails("alice@northwind.test", "nw-scout");
    const pane = details(page);
    await pane.locator("[data-live-run]").getByText("Working in #engineering").waitFor();
    await expect.poll(() => pane.getByText("Every task runs on Kimi K3.1.").count()).toBe(1);

    const mark = await site.control.mark();
    await pane.getByLabel("Budget per task (USD)").fill("7");
    await pane.getByRole("button", { name: "Save" }).click();
    const ask = page.getByRole("dialog", { name: "Restart the agent?" });
    await ask.waitFor();
    await ask.getByRole("button", { name: "Save and restart" }).click();
    await page.getByText("Settings saved").waitFor();
    const patches = await site.control.requests({
      origin: "app",
      method: "PATCH",
      path: "/api/managed/agents/nw-scout",
      since: mark,
    });
    expect(patches.map((p) => [p.query.confirm_restart ?? null, p.body])).toEqual([
      [null, { max_run_cost_usd: 7, model: "kimi-k3-1" }],
      ["true", { max_run_cost_usd: 7, model: "kimi-k3-1" }],
    ]);
    await expect.poll(() => pane.getByRole("button", { name: "Save" }).count()).toBe(0);
    expect(await pane.getByLabel("Budget per task (USD)").inputValue()).toBe("7");

    await pane.getByRole("button", { name: "Stop", exact: true }).click();
    await pane
      .getByText("Stop this run? It ends now; what it already posted stays in the channel.")
      .waitFor();
    await pane.getByRole("button", { name: "Stop run" }).click();
    await page.getByText("Stopping its run").waitFor();
    const stops = await site.control.requests({
      origin: "app",
      method: "POST",
      path: "/api/managed/runs/run-0060/stop",
      since: mark,
    });
    expect(stops).toHaveLength(1);
    await pane.getByText("Stopping…").waitFor();
    expect(await pane.getByRole("button", { name: "Stop", exact: true }).count()).toBe(0);
  });

  it("shows a member the agent read-only: no settings form, Stop, Remove or token actions", async () => {
    const page = await openDetails("chen@northwind.test", "nw-scout");
    const pane = details(page);
    await pane.locator("[data-live-run]").getByText("Working in #engineering").waitFor();
    await pane.getByText("Run limit").waitFor();
    expect(await pane.locator("[data-agent-details]").textContent()).toContain("$5.00 per task");
    for (const name of [
      "Stop",
      "Remove agent",
      "Save",
      "Regenerate token",
      "Revoke token",
      "Delete",
    ]) {
      expect(await pane.getByRole("button", { name, exact: true }).count()).toBe(0);
    }
    expect(await pane.getByRole("form").count()).toBe(0);
    expect(await pane.getByRole("switch").count()).toBe(0);
  });

  it("opens the recent activity above a button near the bottom and closes on Escape, focus back on the button", async () => {
    const page = await openDetails("alice@northwind.test", "nw-quill");
    const button = page.getByRole("button", { name: "Scout: idle. Show recent activity" });
    await button.click();
    const popover = page.getByRole("dialog", { name: "Scout: recent activity" });
    await popover.getByText("Opened a pull request").waitFor();
    const [buttonBox, popoverBox] = [await button.boundingBox(), await popover.boundingBox()];
    expect(popoverBox!.y + popoverBox!.height).toBeLessThanOrEqual(buttonBox!.y);
    const zoom = await page.evaluate(() =>
      Number.parseFloat(
        getComputedStyle(document.documentElement).getPropertyValue("--ui-zoom") || "1",
      ),
    );
    expect(popoverBox!.width).toBeCloseTo(280 * zoom, 0);
    expect(await popover.getByRole("listitem").first().textContent()).toContain("idle");
    await page.keyboard.press("Escape");
    await expect.poll(() => popover.count()).toBe(0);
    expect(await button.evaluate((el) => el === document.activeElement)).toBe(true);
  });
});
