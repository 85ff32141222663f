// The marketplace pages in Chromium on the web build of the frame, against
// the local service: browsing with the tag filter and "Show more",
// installing (without versions, half-way, attaching afterwards), the
// installs' updates, what a member may not do, a template's lifecycle, and
// the whole road from browsing to the Skills tab and a template of our own.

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
  context = await site.browser.newContext({ viewport: { width: 1280, height: 900 } });
});

interface Opened {
  page: Page;
  /** The page in front of the active tab. */
  front: Locator;
}

async function open(path: string, email = "alice@northwind.test"): Promise<Opened> {
  const page = await context.newPage();
  page.setDefaultTimeout(10000);
  await page.goto(`${site.origin}/login`);
  await signIn(site, page, email);
  await page.goto(`${site.origin}${path}`);
  await page.waitForSelector(FRONT_PAGE);
  return { page, front: page.locator("[data-tab-pane]:not([inert])") };
}

/** An app-backend call as `email`, outside the page. */
async function asMember(
  path: string,
  method = "GET",
  body?: unknown,
  email = "alice@northwind.test",
): Promise<unknown> {
  const who = await site.control.signIn(email);
  const res = await fetch(`${site.service.origins.app}/api/marketplace${path}`, {
    method,
    headers: { Authorization: `Bearer ${who.sessionToken}`, "Content-Type": "application/json" },
    ...(body === undefined ? {} : { body: JSON.stringify(body) }),
  });
  if (!res.ok) throw new Error(`${method} ${path}: ${res.status}`);
  return res.status === 204 ? undefined : res.json();
}

/** An engine call in Northwind's space as Alice, outside the page. */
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

const pathOf = (page: Page) => page.evaluate(() => location.pathname + location.search);
const historyLength = (page: Page) => page.evaluate(() => history.length);
const cards = (front: Locator) => front.locator("li[data-template]");
const cardIds = (front: Locator) =>
  cards(front).evaluateAll((els) => els.map((el) => el.getAttribute("data-template")));
const cardTags = (front: Locator) =>
  cards(front).evaluateAll((els) =>
    els.map((el) => [...el.querySelectorAll("button")].map((b) => b.textContent)),
  );

describe("browsing", () => {
  it("narrows to a card's tag in place and restores the list when the tag is cleared", async () => {
    const { page, front } = await open("/dashboard/marketplace");
    await expect.poll(() => cards(front).count()).toBe(24);
    const entries = await historyLength(page);

    await cards(front)
      .filter({ hasText: "Refund desk" })
      .getByRole("button", { name: "Show templates tagged support" })
      .click();
    await page.waitForFunction(() => location.search === "?tag=support");
    await expect.poll(() => cardIds(front)).not.toHaveLength(24);
    const tagged = await cardTags(front);
    expect(tagged.length).toBeGreaterThan(1);
    expect(tagged.every((tags) => tags.includes("#support"))).toBe(true);
    expect(await historyLength(page)).toBe(entries);

    await front.getByRole("button", { name: "Clear tag support" }).click();
    await page.waitForFunction(() => location.search === "");
    await expect.poll(() => cards(front).count()).toBe(24);
    await front.getByRole("button", { name: "Show more (6)" }).waitFor();
    expect(await historyLength(page)).toBe(entries);
  });

  it("follows a template page's tag link to the list of that tag", async () => {
    const { page, front } = await open("/dashboard/marketplace/tpl-incident-commander");
    await front.getByRole("link", { name: "#on-call" }).click();
    await page.waitForFunction(() => location.search === "?tag=on-call");
    await expect.poll(() => cards(front).count()).toBe(3);
    const names = await cards(front).locator("a").allTextContents();
    expect(names.sort()).toEqual(["Incident commander", "Log reader", "Runbook keeper"]);
    expect((await cardTags(front)).every((tags) => tags.includes("#on-call"))).toBe(true);
  });

  it("shows each template once when one was published between two pages", async () => {
    const { front } = await open("/dashboard/marketplace");
    await expect.poll(() => cards(front).count()).toBe(24);
    const first = await cardIds(front);
    await site.control.insertTemplate({ name: "Published meanwhile" });

    await front.getByRole("button", { name: "Show more (6)" }).click();
    await expect.poll(() => cards(front).count()).toBe(30);
    const ids = await cardIds(front);
    expect(new Set(ids).size).toBe(30);
    expect(ids.slice(0, 24)).toEqual(first);
    expect(await front.getByRole("button", { name: /Show more/ }).count()).toBe(0);
  });

  it("lists the organisation's own templates with their status and no tag buttons", async () => {
    const { front } = await open("/dashboard/marketplace");
    await front.getByRole("tab", { name: "Northwind Labs's templates" }).click();
    const own = front.getByRole("list", { name: "Your templates" });
    await own.waitFor();
    const draft = own.locator("li").filter({ hasText: "Northwind onboarding" });
    expect(await draft.innerText()).toContain("Draft");
    expect(await own.getByRole("button").count()).toBe(0);
  });
});

describe("the template page", () => {
  it("draws a template's prompts as Markdown text only: no markup of its own, no images", async () => {
    const body = [
      "# Steps",
      '<img src="http://127.0.0.1:9/tracker.png" onerror="window.__ran = true">',
      "![diagram](http://127.0.0.1:9/diagram.png)",
      "[the guide](https://example.org/guide)",
    ].join("\n\n");
    const made = (await asMember("/templates", "POST", {
      name: "Markup",
      description: "",
      category: null,
      tags: [],
      content: { skills: [{ name: "markup", body, trigger_patterns: ["go"], required: false }] },
    })) as { id: string };
    const { page, front } = await open(`/dashboard/marketplace/${made.id}`);
    const skill = front.locator("section", { has: page.getByRole("heading", { name: "markup" }) });
    await skill.getByText("Suggested, not part of the mandate · Triggers: go").waitFor();
    const shown = skill.locator("[data-skill-body]");
    await shown.getByRole("heading", { name: "Steps" }).waitFor();
    expect(await shown.locator("img").count()).toBe(0);
    expect(await shown.innerText()).toContain("[image: diagram]");
    expect(await shown.getByRole("link", { name: "the guide" }).count()).toBe(1);
    expect(await page.evaluate(() => (window as { __ran?: boolean }).__ran)).toBeUndefined();
  });
});

describe("installing", () => {
  it("installs a template without versions from its current content, with no version to pick", async () => {
    const { front } = await open("/dashboard/marketplace/tpl-changelog-writer");
    await front.getByText("No versions yet. Installs use the current content.").waitFor();
    expect(await front.getByRole("combobox", { name: "Version" }).count()).toBe(0);
    await front.getByRole("button", { name: "Install", exact: true }).click();
    const result = front.locator("[data-install-result]");
    await result.getByText("Installed.", { exact: true }).waitFor();
    await result.getByRole("link", { name: "Open the skill set" }).waitFor();
    const skill = result.getByRole("link", { name: "changelog-writer", exact: true });
    expect(await skill.getAttribute("href")).toMatch(/^\/dashboard\/skills\/skill-/);
    const [install] = await site.control.requests({
      origin: "app",
      method: "POST",
      path: "/api/marketplace/templates/*/install",
    });
    expect(install!.body).toEqual({});
  });

  it("links what a half-way install made before it stopped", async () => {
    await site.control.failNextInstall(1);
    const { front } = await open("/dashboard/marketplace/tpl-incident-commander");
    expect(
      await front.getByRole("combobox", { name: "Version" }).locator("option").allTextContents(),
    ).toEqual(["1.1.0 (latest)", "1.0.0"]);
    await front.getByRole("button", { name: "Install", exact: true }).click();
    const failure = front.locator("[data-install-error]");
    await failure.getByText("The install stopped part-way; try again").waitFor();
    await failure.getByText("These were created before it stopped:").waitFor();
    const links = await failure.getByRole("link").allTextContents();
    expect(links).toEqual(["incident-commander"]);
  });

  it("attaches the new set to the agents that accept it and keeps the refused one chosen", async () => {
    await site.control.refuseAttach("nw-quill");
    const { front } = await open("/dashboard/marketplace/tpl-refund-desk");
    await front.getByRole("button", { name: "Install", exact: true }).click();
    const attach = front.locator("[data-attach]");
    const button = attach.getByRole("button");
    expect(await button.textContent()).toBe("Pick agents to attach to");
    expect(await button.isDisabled()).toBe(true);
    for (const name of ["Atlas", "Scout", "Quill"]) await attach.getByLabel(name).check();
    await attach.getByRole("button", { name: "Attach to 3 agents" }).click();

    await attach.getByText("Part of the mandate of Atlas, Scout.").waitFor();
    await attach.getByText("Couldn’t attach to Quill.").waitFor();
    expect(await attach.getByRole("checkbox").count()).toBe(1);
    expect(await attach.getByLabel("Quill").isChecked()).toBe(true);
    await attach.getByRole("button", { name: "Attach to 1 agent" }).waitFor();
  });
});

describe("updating installs", () => {
  it("offers no update for an install whose installer is gone and suggests a copy", async () => {
    const { front } = await open("/dashboard/marketplace/tpl-support-triage");
    const copies = front.locator("[data-installed-copies]");
    await copies
      .getByText(
        "1.1.0 is out. Whoever installed this no longer has an account, so it can’t be updated; install a copy below instead.",
      )
      .waitFor();
    expect(await copies.getByRole("button").count()).toBe(0);
    await front.getByRole("button", { name: "Install a copy" }).waitFor();
  });

  it("updates to the newest version with each skill's change and the skills it dropped", async () => {
    // Alice installed 1.0.0 of a three-skill template, which then drops two skills and adds one.
    const template = (await asMember("/templates/tpl-incident-commander")) as {
      content: { skills: { name: string; body: string }[] };
    };
    await asMember("/templates/tpl-incident-commander/install", "POST", {
      version_id: "ver-incident-commander-1",
    });
    await asMember("/templates/tpl-incident-commander", "PATCH", {
      content: {
        skills: [template.content.skills[0], { name: "postmortem", body: "# Postmortem" }],
      },
    });
    await asMember("/templates/tpl-incident-commander/versions", "POST", { version: "2.0.0" });

    const { front } = await open("/dashboard/marketplace/tpl-incident-commander");
    const copies = front.locator("[data-installed-copies]");
    await copies.getByRole("button", { name: "Update to 2.0.0" }).click();
    const result = copies.getByRole("status");
    await result.getByText("Updated to 2.0.0.").waitFor();
    expect(await result.locator("li").allInnerTexts()).toEqual([
      "incident-commander · New prompt",
      "postmortem · Added",
    ]);
    await result
      .getByText(
        "No longer in this version, left in your workspace: incident-commander-2, incident-commander-3",
      )
      .waitFor();
    await copies.getByText("Up to date.").waitFor();
  });
});

describe("authoring", () => {
  it("shows a member no author actions and the editor's notice", async () => {
    const { page, front } = await open("/dashboard/marketplace", "chen@northwind.test");
    await expect.poll(() => cards(front).count()).toBe(24);
    expect(await front.getByRole("button", { name: "New template" }).count()).toBe(0);

    await page.goto(`${site.origin}/dashboard/marketplace/tpl-incident-commander`);
    await front
      .locator("header")
      .getByRole("heading", { name: "Incident commander", level: 1 })
      .waitFor();
    await front.getByRole("button", { name: "Install", exact: true }).waitFor();
    for (const action of ["Edit", "New version", "Publish", "Archive", "Delete"])
      expect(await front.getByRole("button", { name: action, exact: true }).count()).toBe(0);

    await page.goto(`${site.origin}/dashboard/marketplace/new`);
    await front
      .getByText("Only your organization’s owners and admins can publish to the marketplace.")
      .waitFor();
    expect(await front.getByRole("button", { name: "Create draft" }).isDisabled()).toBe(true);
  });

  it("publishes, archives and deletes a template, one action at a time", async () => {
    const { page, front } = await open("/dashboard/marketplace/tpl-northwind-onboarding-draft");
    await front.getByText("Publish this template to install it.").waitFor();
    await front.getByRole("button", { name: "Publish", exact: true }).click();
    await front.getByRole("button", { name: "Archive", exact: true }).waitFor();
    expect(await front.locator("header").innerText()).toContain("Published");

    await front.getByRole("button", { name: "Archive", exact: true }).click();
    await front.getByText("Archived templates can no longer be installed.").waitFor();
    expect(await front.getByRole("button", { name: "Edit", exact: true }).count()).toBe(0);
    expect(await front.getByRole("button", { name: "New version" }).count()).toBe(0);

    const entries = await historyLength(page);
    await front.getByRole("button", { name: "Delete", exact: true }).click();
    const confirm = page.getByRole("dialog", { name: "Delete Northwind onboarding?" });
    await confirm.getByRole("button", { name: "Delete", exact: true }).click();
    await page.waitForFunction(() => location.search === "?tab=mine");
    expect(await pathOf(page)).toBe("/dashboard/marketplace?tab=mine");
    expect(await historyLength(page)).toBe(entries);
    const own = front.getByRole("list", { name: "Your templates" });
    await own.waitFor();
    expect(await own.innerText()).not.toContain("Northwind onboarding");
    const statuses = (await site.control.requests({ origin: "app", method: "PATCH" })).map(
      (r) => r.body,
    );
    expect(statuses).toEqual([{ status: "published" }, { status: "archived" }]);
  });

  it("publishes a new version, and says so when the list doesn't refresh", async () => {
    const { page, front } = await open("/dashboard/marketplace/tpl-incident-commander");
    const versions = front.getByRole("list", { name: "Versions" });
    await versions.waitFor();
    await front.getByRole("button", { name: "New version" }).click();
    let dialog = page.getByRole("dialog", { name: "New version" });
    expect(await dialog.getByRole("button", { name: "Publish version" }).isDisabled()).toBe(true);
    await dialog.getByLabel("Version", { exact: true }).fill(" 2.0.0 ");
    await dialog.getByLabel("What changed (optional)").fill("  ");
    await dialog.getByRole("button", { name: "Publish version" }).click();
    await expect.poll(() => dialog.count()).toBe(0);
    await expect.poll(() => versions.locator("li").first().innerText()).toMatch(/^2\.0\.0/);
    const [sent] = await site.control.requests({
      origin: "app",
      method: "POST",
      path: "/api/marketplace/templates/*/versions",
    });
    expect(sent!.body).toEqual({ version: "2.0.0" });

    await site.control.script({
      origin: "app",
      method: "GET",
      path: "/api/marketplace/templates/tpl-incident-commander/versions",
      status: 500,
      body: { error: "Backend unavailable" },
    });
    await front.getByRole("button", { name: "New version" }).click();
    dialog = page.getByRole("dialog", { name: "New version" });
    await dialog.getByLabel("Version", { exact: true }).fill("2.1.0");
    await dialog.getByRole("button", { name: "Publish version" }).click();
    await front
      .getByText("Version 2.1.0 was published, but the list didn’t refresh. Reload to see it.")
      .waitFor();
  });

  it("edits a template in place of the editor's history entry", async () => {
    const { page, front } = await open("/dashboard/marketplace/tpl-incident-commander");
    await front.getByRole("button", { name: "Edit", exact: true }).click();
    await page.waitForFunction(() => location.pathname.endsWith("/edit"));
    await front.getByRole("heading", { name: "Edit Incident commander" }).waitFor();
    expect(await front.getByLabel("Tags, comma-separated (up to 10)").inputValue()).toBe(
      "incident, on-call",
    );
    expect(await front.getByRole("group").count()).toBe(3);
    const entries = await historyLength(page);
    await front
      .getByPlaceholder("What agents following it will do, and when to use it")
      .fill("Runs the first two hours.");
    await front.getByRole("button", { name: "Save changes" }).click();
    await page.waitForFunction(
      () => location.pathname === "/dashboard/marketplace/tpl-incident-commander",
    );
    await front.getByText("Runs the first two hours.").waitFor();
    expect(await historyLength(page)).toBe(entries);
  });

  it("leaves the form as it was when a pinned prompt can't be read whole", async () => {
    // A pinned version exactly as long as the text the editor reads of it.
    await asOwner("/rooms/skill-code-review/messages", "POST", {
      message_id: "long-prompt",
      parts: [{ kind: "text", text: "x".repeat(50000) }],
    });
    const { versions } = (await asOwner("/skills/skill-code-review/versions")) as {
      versions: { index: number }[];
    };
    await asOwner("/skill-sets", "POST", {
      name: "Long prompts",
      status: "published",
      skills: [{ room_id: "skill-code-review", pin: versions.at(-1)!.index }],
    });

    const { front } = await open("/dashboard/marketplace/new");
    await front.getByLabel("Skill set name").fill("Ours");
    const importer = front.getByLabel("Start from one of your skill sets (optional)");
    await importer.selectOption({ label: "Long prompts" });
    await front.getByText("Couldn’t read that skill set’s prompts").waitFor();
    expect(await front.getByLabel("Skill set name").inputValue()).toBe("Ours");
    expect(await front.getByRole("group").count()).toBe(1);

    await importer.selectOption({ label: "Code reviewer" });
    await expect.poll(() => front.getByLabel("Skill set name").inputValue()).toBe("Code reviewer");
    expect(await front.getByRole("group").count()).toBe(2);
  });

  it("refuses two skills named alike and sends nothing", async () => {
    const { front } = await open("/dashboard/marketplace/new");
    await front.getByLabel("Skill set name").fill("Twins");
    const first = front.getByRole("group", { name: "Skill 1" });
    await first.getByLabel("Skill name").fill(" Review ");
    await first.getByLabel("Prompt").fill("# One");
    await front.getByRole("button", { name: "Add a skill" }).click();
    const second = front.getByRole("group", { name: "Skill 2" });
    await second.getByLabel("Skill name").fill("review");
    await second.getByLabel("Prompt").fill("# Two");
    await front.getByRole("button", { name: "Create draft" }).click();
    await front.getByRole("alert").getByText("Two skills have the same name.").waitFor();
    const sent = await site.control.requests({
      origin: "app",
      path: "/api/marketplace/templates*",
    });
    expect(sent.filter((r) => r.method !== "GET")).toEqual([]);
  });
});

describe("the whole road", () => {
  it("browses, installs, attaches to Atlas, finds the set on the Skills tab, and publishes one of our own", async () => {
    const { page, front } = await open("/dashboard/marketplace");
    await cards(front)
      .filter({ hasText: "Refund desk" })
      .getByRole("button", { name: "Show templates tagged refunds" })
      .click();
    await expect.poll(() => cards(front).count()).toBe(1);
    await cards(front).getByRole("link", { name: "Refund desk" }).click();
    await page.waitForFunction(
      () => location.pathname === "/dashboard/marketplace/tpl-refund-desk",
    );

    await front.getByRole("button", { name: "Install", exact: true }).click();
    await front.locator("[data-install-result]").getByText("Installed 1.1.0.").waitFor();
    const attach = front.locator("[data-attach]");
    await attach.getByLabel("Atlas").check();
    await attach.getByRole("button", { name: "Attach to 1 agent" }).click();
    await attach.getByText("Part of the mandate of Atlas.").waitFor();
    expect(await front.locator("[data-install-count]").textContent()).toMatch(/installs?$/);

    await page.goto(`${site.origin}/dashboard?tab=skills`);
    const set = front
      .getByRole("region", { name: "Skill sets" })
      .locator("article")
      .filter({ hasText: "Refund desk" });
    await set.getByText("Marketplace", { exact: true }).waitFor();
    await expect.poll(() => set.locator("[data-followers]").textContent()).toBe("Atlas follows it");

    // A template of Northwind's own, from its reviewer set.
    await page.goto(`${site.origin}/dashboard/marketplace`);
    await front.getByRole("button", { name: "New template" }).click();
    await page.waitForFunction(() => location.pathname === "/dashboard/marketplace/new");
    await front.getByLabel("Start from one of your skill sets (optional)").selectOption({
      label: "Code reviewer",
    });
    await expect.poll(() => front.getByLabel("Skill set name").inputValue()).toBe("Code reviewer");
    expect(await front.getByRole("group").count()).toBe(2);
    await front.getByLabel("Tags, comma-separated (up to 10)").fill("Review, code");
    await front.getByRole("button", { name: "Create draft" }).click();
    await page.waitForFunction(() => /^\/dashboard\/marketplace\/tpl-/.test(location.pathname));
    await front
      .locator("header")
      .getByRole("heading", { name: "Code reviewer", level: 1 })
      .waitFor();
    await front.getByRole("button", { name: "Publish", exact: true }).click();
    await front.getByRole("button", { name: "Archive", exact: true }).waitFor();

    await page.goto(`${site.origin}/dashboard/marketplace?tag=review`);
    await expect
      .poll(() => cards(front).allInnerTexts())
      .toContainEqual(expect.stringContaining("Code reviewer"));
  });
});
