// The mandate panel in Chromium, opened from an agent in the Space sheet's
// People tab over the real providers: revalidation with the stored token,
// reordering, the policy, attaching within the limit, a member's read-only
// view, and the sheet's focus and Escape.

import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import type { BrowserContext, Locator, Page } from "playwright-core";
import { FRONT_PAGE, signIn, startFrameSite, type FrameSite } from "./frame/framePage";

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

/** An engine call as Alice (an owner), outside the page. */
async function asOwner(path: string, method = "GET", body?: unknown): Promise<unknown> {
  const who = await site.control.signIn();
  const res = await fetch(`${site.service.origins.engine}/v1/spaces/northwind${path}`, {
    method,
    headers: { Authorization: `Bearer ${who.token}`, "Content-Type": "application/json" },
    ...(body === undefined ? {} : { body: JSON.stringify(body) }),
  });
  if (!res.ok) throw new Error(`${method} ${path}: ${res.status}`);
  return res.status === 204 ? undefined : res.json();
}

/** A published set made for the test, attached to Atlas unless told otherwise. */
async function publishedSet(name: string, attach = true): Promise<string> {
  const set = (await asOwner("/skill-sets", "POST", {
    name,
    status: "published",
    skills: [{ room_id: "skill-code-review" }],
  })) as { id: string };
  if (attach) await asOwner(`/skill-sets/${set.id}/agents/nw-atlas`, "PUT", {});
  return set.id;
}

/** The frame signed in as `email`, the Space sheet's People tab, and Atlas's mandate panel. */
async function openMandate(
  email = "alice@northwind.test",
): Promise<{ page: Page; panel: Locator }> {
  const page = await context.newPage();
  page.setDefaultTimeout(10000);
  await page.goto(`${site.origin}/login`);
  await signIn(site, page, email);
  await page.goto(`${site.origin}/dashboard`);
  await page.waitForSelector(FRONT_PAGE);
  await page.getByRole("button", { name: "Account menu" }).first().click();
  await page
    .getByRole("menu", { name: "Account" })
    .getByRole("menuitem", { name: "Space" })
    .click();
  const sheet = page.getByRole("dialog", { name: "Space" });
  await sheet.getByRole("tab", { name: "People" }).click();
  await sheet.getByRole("button", { name: "Mandate of Atlas" }).click();
  const panel = page.getByRole("dialog", { name: "Mandate for Atlas" });
  await panel.getByText("code-review").first().waitFor();
  return { page, panel };
}

const setNames = (panel: Locator) =>
  panel.getByRole("region", { name: "Skill sets" }).getByRole("link").allTextContents();

const mandateRequests = () =>
  site.control.requests({ path: "/v1/spaces/northwind/agents/nw-atlas/mandate" });

describe("the mandate panel", () => {
  it("shows what Atlas follows: its sets, its policy and the skills with their text", async () => {
    const { panel } = await openMandate();
    expect(await setNames(panel)).toEqual(["Code reviewer"]);
    const skills = panel.getByRole("region", { name: "Skills it gets" });
    await skills.getByRole("button", { name: /release-notes/ }).click();
    expect(await skills.textContent()).toContain("Pinned to Version #2 · When needed");
    expect(await skills.locator("pre").textContent()).toContain("Group the changes under Added");
    expect(await panel.getByRole("radio", { name: /Mandate only/ }).isChecked()).toBe(true);
    expect(await panel.getByRole("switch", { name: /Strict mode/ }).isChecked()).toBe(true);
  });

  it("revalidates with its token on a mandate update, and a new panel starts without one", async () => {
    const { page, panel } = await openMandate();
    const opened = await mandateRequests();
    expect(opened.every((r) => r.headers["if-none-match"] === undefined)).toBe(true);

    await site.control.emitEvent("mandate_update", { agent_id: "nw-atlas", revision: 9, hash: "" });
    const revalidated = async () =>
      (await mandateRequests()).filter((r) => r.headers["if-none-match"] !== undefined);
    await expect.poll(async () => (await revalidated()).length).toBe(1);
    const [again] = await revalidated();
    expect([again?.headers["if-none-match"], again?.status]).toEqual([
      expect.stringMatching(/^".+"$/),
      304,
    ]);
    expect(await panel.getByText("code-review").count()).toBeGreaterThan(0);

    await panel.getByRole("button", { name: "Close mandate" }).click();
    const before = (await mandateRequests()).length;
    await page
      .getByRole("dialog", { name: "Space" })
      .getByRole("button", { name: "Mandate of Atlas" })
      .click();
    await expect.poll(async () => (await mandateRequests()).length).toBeGreaterThan(before);
    const reopened = (await mandateRequests()).slice(before);
    expect(reopened.every((r) => r.headers["if-none-match"] === undefined)).toBe(true);
  });

  it("snaps a refused reorder back with the engine's reason, and keeps a successful one", async () => {
    await publishedSet("Release helper");
    const { panel } = await openMandate();
    await expect.poll(() => setNames(panel)).toEqual(["Code reviewer", "Release helper"]);

    await site.control.script({
      method: "PUT",
      path: "/v1/spaces/northwind/agents/nw-atlas/skill-sets/order",
      status: 409,
      body: { error: { message: "The mandate is locked during a run" } },
      delayMs: 300,
    });
    await panel.getByRole("button", { name: "Move Release helper up" }).click();
    expect(await setNames(panel)).toEqual(["Release helper", "Code reviewer"]);
    await panel.getByRole("alert").getByText("The mandate is locked during a run").waitFor();
    expect(await setNames(panel)).toEqual(["Code reviewer", "Release helper"]);

    const before = (await mandateRequests()).length;
    await panel.getByRole("button", { name: "Move Release helper up" }).click();
    await expect.poll(async () => (await mandateRequests()).length).toBeGreaterThan(before);
    expect(await setNames(panel)).toEqual(["Release helper", "Code reviewer"]);
    const [order] = await site.control
      .requests({ method: "PUT", path: "*/skill-sets/order" })
      .then((r) => r.slice(-1));
    expect(order?.body).toEqual([expect.stringMatching(/^set-/), "set-reviewer"]);
  });

  it("shows the pending note when the backend has no policy route, keeping the edit", async () => {
    await site.control.script({
      origin: "app",
      method: "PUT",
      path: "/api/agents/nw-atlas/mandate-policy",
      status: 404,
      body: { error: "Not found" },
    });
    const { panel } = await openMandate();
    await panel.getByRole("radio", { name: /Mandate first/ }).check();
    await panel.getByRole("button", { name: "Save policy" }).click();
    await panel
      .getByText(
        "Changing the mandate policy needs the app-backend proxy, which is not deployed yet.",
      )
      .waitFor();
    expect(await panel.getByRole("radio", { name: /Mandate first/ }).isChecked()).toBe(true);
  });

  it("saves a policy, and a new mandate resets edits that were not saved", async () => {
    const { panel } = await openMandate();
    await panel.getByRole("switch", { name: /Strict mode/ }).uncheck();
    await panel.getByRole("button", { name: "Save policy" }).click();
    await panel.getByText("Policy saved.").waitFor();
    await expect.poll(() => panel.getByRole("button", { name: "Save policy" }).count()).toBe(0);

    await panel.getByRole("radio", { name: /Mandate first/ }).check();
    expect(await panel.getByRole("button", { name: "Save policy" }).count()).toBe(1);
    await publishedSet("Fresh rules");
    await expect.poll(() => setNames(panel)).toContain("Fresh rules");
    await expect
      .poll(() => panel.getByRole("radio", { name: /Mandate only/ }).isChecked())
      .toBe(true);
    expect(await panel.getByRole("switch", { name: /Strict mode/ }).isChecked()).toBe(false);
  });

  it("offers drafts marked and never archived sets, and stops at eight", async () => {
    const archived = await publishedSet("Old rules", false);
    await asOwner(`/skill-sets/${archived}`, "PATCH", { status: "archived" });
    for (let i = 1; i <= 5; i++) await publishedSet(`Rules ${i}`);
    const spare = await publishedSet("Last rules", false);
    const { page, panel } = await openMandate();
    await expect.poll(async () => (await setNames(panel)).length).toBe(6);

    await panel.getByRole("button", { name: "Attach" }).click();
    let dialog = page.getByRole("dialog", { name: "Attach a skill set to Atlas" });
    const options = await dialog
      .getByRole("combobox", { name: "Skill set" })
      .locator("option")
      .allTextContents();
    expect(options[0]).toBe("Choose a skill set…");
    expect(options).toEqual(expect.arrayContaining(["Support playbook (draft)", "Last rules"]));
    for (const taken of ["Old rules", "Old rules (draft)", "Code reviewer", "Rules 1", "Rules 5"])
      expect(options).not.toContain(taken);
    expect(await dialog.getByRole("button", { name: "Attach" }).isDisabled()).toBe(true);
    await dialog.getByRole("combobox", { name: "Skill set" }).selectOption(spare);
    await dialog.getByRole("button", { name: "Attach" }).click();
    await expect.poll(async () => (await setNames(panel)).length).toBe(7);

    // Seven: one more is allowed.
    await panel.getByRole("button", { name: "Attach" }).click();
    dialog = page.getByRole("dialog", { name: "Attach a skill set to Atlas" });
    await dialog.getByText("The agent must follow every required skill in the set").waitFor();
    await dialog.getByRole("button", { name: "Cancel" }).click();

    await publishedSet("Eighth rules");
    await expect.poll(async () => (await setNames(panel)).length).toBe(8);
    await panel.getByRole("button", { name: "Attach" }).click();
    dialog = page.getByRole("dialog", { name: "Attach a skill set to Atlas" });
    await dialog.getByText("This agent already has 8 skill sets, the maximum.").waitFor();
    expect(await dialog.getByRole("button", { name: "Attach" }).isDisabled()).toBe(true);
  });

  it("gives a member the access text and a read-only list", async () => {
    const page = await context.newPage();
    page.setDefaultTimeout(10000);
    await page.goto(`${site.origin}/login`);
    await signIn(site, page, "chen@northwind.test");
    await page.goto(`${site.origin}/dashboard`);
    await page.getByRole("button", { name: "Account menu" }).first().click();
    await page
      .getByRole("menu", { name: "Account" })
      .getByRole("menuitem", { name: "Space" })
      .click();
    const sheet = page.getByRole("dialog", { name: "Space" });
    await sheet.getByRole("tab", { name: "People" }).click();
    await sheet.getByRole("button", { name: "Mandate of Atlas" }).click();
    const panel = page.getByRole("dialog", { name: "Mandate for Atlas" });
    await panel
      .getByText(
        "Only the agent, an Owner/Admin of one of its skill sets, or the admin key can view the resolved mandate.",
      )
      .waitFor();
    expect(await setNames(panel)).toEqual(["Code reviewer"]);
    expect(await panel.getByRole("button", { name: "Attach" }).count()).toBe(0);
    expect(await panel.getByRole("button", { name: /^Move / }).count()).toBe(0);
    expect(await panel.getByRole("radio", { name: /Mandate first/ }).isDisabled()).toBe(true);
  });

  it("takes the focus, keeps Tab inside, and closes on Escape without closing the Space sheet", async () => {
    const { page, panel } = await openMandate();
    const focused = () =>
      page.evaluate(
        () =>
          document.activeElement?.getAttribute("aria-label") ?? document.activeElement?.textContent,
      );
    expect(await focused()).toBe("Close mandate");
    await page.keyboard.press("Shift+Tab");
    const inside = () =>
      page.evaluate(() => !!document.activeElement?.closest('[aria-label="Mandate for Atlas"]'));
    expect(await inside()).toBe(true);
    await page.keyboard.press("Tab");
    expect(await focused()).toBe("Close mandate");
    for (let i = 0; i < 12; i++) {
      await page.keyboard.press("Tab");
      expect(await inside()).toBe(true);
    }

    await page.keyboard.press("Escape");
    await expect.poll(() => panel.count()).toBe(0);
    expect(await page.getByRole("dialog", { name: "Space" }).count()).toBe(1);
    expect(await focused()).toBe("Mandate of Atlas");
  });
});
