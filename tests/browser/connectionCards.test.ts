// The incoming webhooks and MCP servers cards in Chromium on a production
// build with the real style sheet, over the local service, as an owner: the
// default rate, secrets shown once and never kept, Sentry routes that wait
// for their signing secret, rotations, and MCP servers from the name check
// to the tool policies.

import { beforeEach, describe, expect, it } from "vitest";
import type { BrowserContext, Locator, Page } from "playwright-core";
import type { BrowserRoad } from "./harness";
import { openManagedCards, useManagedCardsRoad } from "./managedCards/site";

const lane = useManagedCardsRoad();
let road: BrowserRoad;
let context: BrowserContext;
let consoleLines: string[] = [];

beforeEach(() => {
  road = lane.road();
  context = lane.context();
  consoleLines = [];
});

/** The cards page signed in as alice, once the seeded route and server show (when `seeded`). */
async function openCards(seeded = true): Promise<Page> {
  const page = await openManagedCards(road, context, "alice@northwind.test");
  page.on("console", (message) => consoleLines.push(message.text()));
  if (!seeded) return page;
  await page.getByText("CI main").waitFor();
  await page.getByRole("button", { name: /^firecrawl/ }).waitFor();
  return page;
}

const writes = async (path: string, since: number) =>
  (await road.control.requests({ origin: "app", path, since })).filter(
    (r) => r.method !== "GET" && r.method !== "OPTIONS",
  );

const storages = (page: Page) =>
  page.evaluate(() => JSON.stringify([{ ...localStorage }, { ...sessionStorage }]));

const section = (page: Page, title: string | RegExp) =>
  page.locator("section").filter({ has: page.getByRole("heading", { name: title }) });

const routeRow = (page: Page, name: string) =>
  page.getByRole("listitem").filter({ has: page.getByRole("switch", { name: `Receive ${name}` }) });

async function createRoute(page: Page, name: string, format?: string, rate?: string) {
  await page.getByRole("button", { name: "Add webhook" }).click();
  await page.getByPlaceholder("CI main").fill(name);
  if (format) await page.getByRole("radio", { name: format }).check();
  if (rate !== undefined) await page.getByRole("spinbutton").fill(rate);
  await page.getByRole("button", { name: "Create webhook" }).click();
  const panel = page.getByRole("region", { name: `Set up ${name}` });
  await panel.waitFor();
  return panel;
}

/** The shown secret of a setup panel, which starts with "whsec_". */
const shownSecret = async (panel: Locator) =>
  (await panel
    .getByText(/^whsec_/)
    .first()
    .textContent()) ?? "";

describe("incoming webhooks", () => {
  it("an empty rate gives 60/h; after Done the secret is gone, and was never logged or stored", async () => {
    const page = await openCards();
    const panel = await createRoute(page, "Nightly build", undefined, "");
    const secret = await shownSecret(panel);
    expect(secret).toMatch(/^whsec_.{8,}/);
    expect(await panel.textContent()).toContain("Copy the secret now: it is not shown again.");
    await expect
      .poll(() => routeRow(page, "Nightly build").textContent())
      .toContain("mentions nobody · 60/h");
    await panel.getByRole("button", { name: "Done" }).click();
    await panel.waitFor({ state: "detached" });
    expect(await page.content()).not.toContain(secret);
    expect(consoleLines.join("\n")).not.toContain(secret);
    expect(await storages(page)).not.toContain(secret);
    const [create] = await writes("/api/hooks-admin/routes", 0);
    expect(create?.body).toMatchObject({ name: "Nightly build", rate_per_hour: 60 });
  });

  it("a new Sentry route needs its secret before it can be switched on", async () => {
    const page = await openCards();
    const panel = await createRoute(page, "Errors", "Sentry");
    expect(await panel.getByRole("heading").textContent()).toBe("Errors: paste the signing secret");
    const row = routeRow(page, "Errors");
    expect(await row.getByText("Needs secret").count()).toBe(1);
    const toggle = row.getByRole("switch", { name: "Receive Errors" });
    expect(await toggle.isDisabled()).toBe(true);

    const field = panel.getByLabel("Sentry signing secret");
    expect(await field.getAttribute("type")).toBe("password");
    expect(await field.getAttribute("autocomplete")).toBe("off");
    await field.fill("sentry-client-secret-1");
    await panel.getByRole("button", { name: "Save secret" }).click();
    await panel.getByText("Errors is off.").waitFor();
    await expect.poll(() => toggle.isDisabled()).toBe(false);
    expect(await row.getByText("Needs secret").count()).toBe(0);
    await toggle.click();
    await page.getByText("Webhook resumed").waitFor();
    await expect.poll(() => toggle.isChecked()).toBe(true);
    expect(consoleLines.join("\n")).not.toContain("sentry-client-secret-1");
    expect(await storages(page)).not.toContain("sentry-client-secret-1");
  });

  it("rotating an ovela route shows the new secret once", async () => {
    const page = await openCards();
    const row = routeRow(page, "CI main");
    await row.getByRole("button", { name: "Rotate secret" }).click();
    await row
      .getByText("ovela makes a new secret and the old one stops working at once.")
      .waitFor();
    await row.getByRole("button", { name: "Rotate secret" }).last().click();
    const panel = page.getByRole("region", { name: "Set up CI main" });
    await panel.waitFor();
    expect(await panel.getByRole("heading").textContent()).toBe("New secret for CI main");
    expect(await panel.textContent()).toContain("The old one has stopped working.");
    const secret = await shownSecret(panel);
    await panel.getByRole("button", { name: "Done" }).click();
    await panel.waitFor({ state: "detached" });
    expect(await page.content()).not.toContain(secret);
    expect(consoleLines.join("\n")).not.toContain(secret);
    expect(await storages(page)).not.toContain(secret);
  });

  it("rotating an enabled Sentry route with a pasted secret closes the panel", async () => {
    const page = await openCards();
    const panel = await createRoute(page, "Errors", "Sentry");
    await panel.getByLabel("Sentry signing secret").fill("first-secret");
    await panel.getByRole("button", { name: "Save secret" }).click();
    await panel.getByRole("button", { name: "Turn on" }).click();
    await page.getByText("Webhook turned on").waitFor();
    await panel.getByRole("button", { name: "Done" }).click();

    const row = routeRow(page, "Errors");
    await expect.poll(() => row.getByRole("switch").isChecked()).toBe(true);
    await row.getByRole("button", { name: "Rotate secret" }).click();
    await row.getByLabel("Sentry signing secret").fill("second-secret");
    const mark = await road.control.mark();
    await row.locator("form").getByRole("button", { name: "Rotate secret" }).click();
    await page.getByText("Secret rotated").waitFor();
    expect(await row.getByLabel("Sentry signing secret").count()).toBe(0);
    expect(await page.getByRole("region", { name: "Set up Errors" }).count()).toBe(0);
    const [rotate] = await writes("/api/hooks-admin/routes/*", mark);
    expect(rotate?.body).toEqual({ secret: "second-secret" });
  });
});

describe("MCP servers", () => {
  it("refuses bad names and addresses before sending anything", async () => {
    const page = await openCards();
    const card = section(page, /^MCP servers/);
    await card.getByRole("button", { name: "Add server" }).click();
    const name = card.getByLabel("Name", { exact: true });
    const url = card.getByLabel("URL");
    const alert = card.getByRole("alert");
    const mark = await road.control.mark();
    const cases: [string, string, string][] = [
      [
        "a",
        "https://docs.example.com/mcp",
        "Use 2-31 lowercase letters, digits or dashes, starting with a letter or digit.",
      ],
      [
        "-ab",
        "https://docs.example.com/mcp",
        "Use 2-31 lowercase letters, digits or dashes, starting with a letter or digit.",
      ],
      [
        "a b",
        "https://docs.example.com/mcp",
        "Use 2-31 lowercase letters, digits or dashes, starting with a letter or digit.",
      ],
      ["team-ovela-x", "https://docs.example.com/mcp", "The name can’t contain “ovela”."],
      ["docs-search", "docs.example.com", "Enter the server’s full URL, starting with https://."],
      ["docs-search", "http://docs.example.com/mcp", "Only https:// servers can be added."],
      [
        "docs-search",
        "https://me:key@docs.example.com/mcp",
        "Put the key in the secret field, not in the URL.",
      ],
    ];
    for (const [typedName, typedUrl, problem] of cases) {
      await name.fill(typedName);
      await url.fill(typedUrl);
      await card.getByRole("button", { name: "Add server" }).click();
      await expect.poll(() => alert.textContent()).toBe(problem);
    }
    await name.fill("Docs");
    expect(await name.inputValue()).toBe("docs");
    await url.fill("https://docs.example.com/mcp");
    await card.getByLabel("Secret").fill("Bearer k-1");
    await card.getByRole("button", { name: "Add server" }).click();
    await expect
      .poll(() => alert.textContent())
      .toBe("Name the header the secret goes in, e.g. Authorization.");
    expect(await writes("/api/managed/mcp-servers*", mark)).toEqual([]);
  });

  it("adds docs-search, lets an agent use it, sets a tool to Write, then All off", async () => {
    const page = await openCards();
    const card = section(page, /^MCP servers/);
    await card.getByRole("button", { name: "Add server" }).click();
    await card.getByLabel("Name", { exact: true }).fill("docs-search");
    await card.getByLabel("URL").fill("https://docs.example.com/mcp");
    const mark = await road.control.mark();
    await card.getByRole("button", { name: "Add server" }).click();
    await page.getByText("docs-search added").waitFor();

    const row = card.locator('[data-mcp-server="docs-search"]');
    const head = row.getByRole("button", { name: /^docs-search/ });
    expect(await head.getAttribute("aria-expanded")).toBe("true");
    expect(await head.textContent()).toContain("docs.example.com/mcp · 3 tools");
    expect(await row.getByText("On, but no agent is picked, so none can use it.").count()).toBe(1);
    expect(await head.textContent()).toContain("On, no agents");

    await row.getByRole("button", { name: "Scout" }).click();
    await expect.poll(() => head.textContent()).toContain("On · 1 agent");
    const issue = row.getByRole("group", { name: "open_issue policy" });
    await issue.getByRole("button", { name: "Write" }).click();
    await expect
      .poll(() => issue.getByRole("button", { name: "Write" }).getAttribute("aria-pressed"))
      .toBe("true");
    await row.getByRole("button", { name: "All off" }).click();
    await page.getByText("All tools off").waitFor();
    await expect
      .poll(() => issue.getByRole("button", { name: "Off" }).getAttribute("aria-pressed"))
      .toBe("true");

    const sent = await writes("/api/managed/mcp-servers*", mark);
    expect(sent.map((r) => [r.method, r.path, r.body])).toEqual([
      [
        "POST",
        "/api/managed/mcp-servers",
        { name: "docs-search", url: "https://docs.example.com/mcp" },
      ],
      ["PATCH", "/api/managed/mcp-servers/docs-search", { enabled_agents: ["nw-scout"] }],
      ["PATCH", "/api/managed/mcp-servers/docs-search/tools", { tools: { open_issue: "write" } }],
      ["PATCH", "/api/managed/mcp-servers/docs-search/tools", { apply: "all_off" }],
    ]);
  });

  it("Add server is disabled at 10 servers", async () => {
    const servers = Array.from({ length: 10 }, (_, i) => ({
      name: `tools-${i}`,
      url: `https://tools-${i}.example.com/mcp`,
      has_secret: false,
      enabled: false,
      enabled_agents: [],
      tools: [],
      last_refresh_ms: 0,
    }));
    await road.control.script({
      origin: "app",
      method: "GET",
      path: "/api/managed/mcp-servers",
      status: 200,
      body: servers,
    });
    const page = await openCards(false);
    const card = section(page, /^MCP servers/);
    await card.getByRole("button", { name: /^tools-9/ }).waitFor();
    const add = card.getByRole("button", { name: "Add server" });
    expect(await add.isDisabled()).toBe(true);
    expect(await add.getAttribute("title")).toBe("At most 10 per space");
    expect(await card.getByRole("heading").first().textContent()).toBe("MCP servers10");
  });
});
