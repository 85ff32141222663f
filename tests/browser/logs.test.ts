// The Logs page of the real web build in Chromium against the local service:
// the account menu's entry, the seeded lines followed live, filtering, the
// stored "Requests" box, the histogram's source, a line's details and the
// stream resuming after a drop.

import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from "vitest";
import type { BrowserContext, Page } from "playwright-core";
import { LOG_ROOM_ID, SEEDED_LOG_LINES } from "../service/engine/logs";
import type { ServiceControl } from "../service/controlClient";
import { signIn } from "./frame/framePage";
import { buildWeb, startBrowserRoad, type BrowserRoad } from "./harness";

let road: BrowserRoad;
let control: ServiceControl;
const contexts: BrowserContext[] = [];

const STREAM_PATH = `/v1/spaces/northwind/rooms/${LOG_ROOM_ID}/stream`;
const HISTOGRAM_PATH = `/v1/spaces/northwind/rooms/${LOG_ROOM_ID}/histogram`;

beforeAll(async () => {
  road = await startBrowserRoad(buildWeb);
  control = road.control;
});

afterAll(async () => {
  await road?.close();
});

beforeEach(async () => {
  await control.reset();
});

afterEach(async () => {
  await Promise.all(contexts.splice(0).map((c) => c.close()));
});

/** Signs `email` in from the site (session cookie and stored keys), then opens `path`. */
async function openAs(path: string, email = "alice@northwind.test"): Promise<Page> {
  const context = await road.browser.newContext({ viewport: { width: 1280, height: 800 } });
  contexts.push(context);
  await context.grantPermissions(["clipboard-read", "clipboard-write"], {
    origin: road.site.origin,
  });
  const page = await context.newPage();
  page.setDefaultTimeout(10000);
  await page.goto(`${road.site.origin}/login`);
  await signIn(road, page, email);
  await page.goto(`${road.site.origin}${path}`);
  return page;
}

const pane = (page: Page) => page.locator("[data-tab-pane]:not([inert])");
const rows = (page: Page) => pane(page).locator("[data-log-line]");
const caption = (page: Page) => pane(page).locator("[data-histogram-caption]");

async function openLogs(email?: string): Promise<Page> {
  const page = await openAs("/dashboard/logs", email);
  await pane(page).locator('[data-live="live"]').waitFor();
  await rows(page).first().waitFor();
  return page;
}

describe("the account menu", () => {
  it("offers Logs to a reader of the log, and it opens the page following live", async () => {
    const page = await openAs("/dashboard/works");
    await page.getByRole("button", { name: "Account menu" }).click();
    await page.getByRole("menuitem", { name: "Logs" }).click();
    await page.waitForURL((url) => url.pathname === "/dashboard/logs");
    await pane(page).getByText("Live", { exact: true }).waitFor();
    await pane(page).getByText("Kept 60 days").waitFor();
    expect(await pane(page).getByText("2 readers").getAttribute("title")).toBe(
      "nw-alice, nw-bruno",
    );
  });

  it("offers nothing to a member who does not read it, whose page says so", async () => {
    const page = await openAs("/dashboard/works", "chen@northwind.test");
    await page.getByRole("button", { name: "Account menu" }).click();
    await page.getByRole("menuitem", { name: "Log out" }).waitFor();
    expect(await page.getByRole("menuitem", { name: "Logs" }).count()).toBe(0);
    await page.keyboard.press("Escape");
    await page.goto(`${road.site.origin}/dashboard/logs`);
    await pane(page).getByRole("heading", { name: "No logs here" }).waitFor();
  });
});

describe("following", () => {
  it("holds the newest 500 lines and shows new ones as they are written", async () => {
    const page = await openLogs();
    // A query term that filters nothing makes the histogram count the loaded lines.
    await pane(page).getByRole("button", { name: "60d", exact: true }).click();
    await pane(page).getByRole("searchbox", { name: "Search logs" }).fill("AND");
    await expect.poll(() => caption(page).textContent()).toMatch(/^500 lines · counted from /);

    await pane(page).getByRole("searchbox", { name: "Search logs" }).fill("");
    await control.appendLogs({ room: LOG_ROOM_ID, count: 3 });
    await pane(page)
      .locator(`[data-log-line="${SEEDED_LOG_LINES + 3}"]`)
      .waitFor();
    expect(await rows(page).first().getAttribute("data-log-line")).toBe(
      String(SEEDED_LOG_LINES + 3),
    );
  });

  it("resumes from the highest index seen after the stream drops", async () => {
    const page = await openLogs();
    await control.appendLogs({ room: LOG_ROOM_ID, count: 1 });
    await pane(page)
      .locator(`[data-log-line="${SEEDED_LOG_LINES + 1}"]`)
      .waitFor();
    const mark = await control.mark();
    await control.dropStreams({ room: LOG_ROOM_ID });
    const [again] = await control.waitForRequests(
      { method: "GET", path: STREAM_PATH, since: mark },
      1,
      5000,
    );
    expect(again!.rawQuery).toBe(`from_index=${SEEDED_LOG_LINES + 1}`);
    await pane(page).locator('[data-live="live"]').waitFor();
  });

  it("shows the first page's refusal", async () => {
    await control.script({
      path: `/v1/spaces/northwind/rooms/${LOG_ROOM_ID}/messages`,
      status: 403,
    });
    const page = await openAs("/dashboard/logs");
    await pane(page).getByText("You can't read this space's logs.").waitFor();
    await pane(page).getByText("Not following").waitFor();
  });
});

describe("filtering", () => {
  it("narrows the lines to a query's level and subject", async () => {
    const page = await openLogs();
    const all = await rows(page).count();
    await pane(page)
      .getByRole("searchbox", { name: "Search logs" })
      .fill("level:error subject:agent:nw-atlas");
    await expect.poll(async () => (await rows(page).count()) < all).toBe(true);
    const count = await rows(page).count();
    expect(count).toBeGreaterThan(0);
    for (let i = 0; i < count; i++) {
      const row = rows(page).nth(i);
      expect(await row.getByRole("img", { name: "Error", exact: true }).count()).toBe(1);
      expect(await row.getByRole("button", { name: "Atlas", exact: true }).count()).toBe(1);
    }
    await pane(page).getByRole("searchbox", { name: "Search logs" }).fill("no-such-word-anywhere");
    await pane(page).getByText("No lines match these filters.").waitFor();
  });

  it("loads older pages by itself at most five times per filter while too few lines match", async () => {
    await control.appendLogs({ room: LOG_ROOM_ID, count: 3000 });
    const page = await openLogs();
    const pages = `/v1/spaces/northwind/rooms/${LOG_ROOM_ID}/messages`;
    await pane(page).getByRole("button", { name: "60d", exact: true }).click();
    await pane(page).getByRole("searchbox", { name: "Search logs" }).fill("no-such-word");
    await control.waitForRequests({ method: "GET", path: pages }, 6);
    await new Promise((done) => setTimeout(done, 500));
    expect(await control.requests({ method: "GET", path: pages })).toHaveLength(6);
    await pane(page).getByText("No lines match these filters.").waitFor();

    await pane(page).getByRole("searchbox", { name: "Search logs" }).fill("no-such-word-either");
    await control.waitForRequests({ method: "GET", path: pages }, 9);
    const all = await control.requests({ method: "GET", path: pages });
    expect(all.at(-1)!.query.before_index).toBe("501");
    expect(all).toHaveLength(9);
  });

  it("keeps the Requests box across a reload", async () => {
    const page = await openLogs();
    const box = pane(page).getByRole("checkbox", { name: "Requests" });
    expect(await box.isChecked()).toBe(true);
    await box.uncheck();
    expect(await page.evaluate(() => localStorage.getItem("ovela.logs.showRequests"))).toBe(
      "false",
    );
    await page.reload();
    await pane(page).locator('[data-live="live"]').waitFor();
    expect(await pane(page).getByRole("checkbox", { name: "Requests" }).isChecked()).toBe(false);
    expect(await pane(page).getByRole("img", { name: "Request", exact: true }).count()).toBe(0);
  });
});

describe("the histogram", () => {
  it("asks the server from 24 hours, never for one hour, and counts locally after a 404", async () => {
    const page = await openLogs();
    await control.waitForRequests({ method: "GET", path: HISTOGRAM_PATH });
    await pane(page).locator('[data-histogram="server"]').waitFor();

    let mark = await control.mark();
    await pane(page).getByRole("button", { name: "1h", exact: true }).click();
    await pane(page).locator('[data-histogram="local"]').waitFor();
    await pane(page)
      .getByRole("group", { name: "Levels" })
      .getByRole("button", { name: "Error", exact: true })
      .click();
    await new Promise((done) => setTimeout(done, 300));
    expect(
      await control.requests({ method: "GET", path: HISTOGRAM_PATH, since: mark }),
    ).toHaveLength(0);

    await control.script({ path: HISTOGRAM_PATH, status: 404 });
    await pane(page).getByRole("button", { name: "7d", exact: true }).click();
    await control.waitForRequests({ method: "GET", path: HISTOGRAM_PATH, since: mark });
    await pane(page).locator('[data-histogram="local"]').waitFor();
    mark = await control.mark();
    await pane(page).getByRole("button", { name: "60d", exact: true }).click();
    await new Promise((done) => setTimeout(done, 300));
    expect(
      await control.requests({ method: "GET", path: HISTOGRAM_PATH, since: mark }),
    ).toHaveLength(0);
    expect(await pane(page).locator('[data-histogram="local"]').count()).toBe(1);
  });
});

describe("a line's details", () => {
  it("copy the line as JSON and open its run on the agents page", async () => {
    const page = await openLogs();
    await pane(page).getByRole("searchbox", { name: "Search logs" }).fill("event:run.started");
    const row = rows(page).first();
    const index = Number(await row.getAttribute("data-log-line"));
    await row.getByRole("button", { expanded: false }).first().press("Enter");
    const details = pane(page).locator("[data-log-details]");
    await details.waitFor();
    await details.getByRole("button", { name: "Copy JSON" }).click();
    await details.getByRole("button", { name: "Copied" }).waitFor();
    const copied = JSON.parse(await page.evaluate(() => navigator.clipboard.readText()));
    expect(copied).toMatchObject({ level: "info", source: "managed-agent", event: "run.started" });
    expect(copied.link).toMatch(/^ovela:\/\/managed\/runs\//);
    expect(Object.keys(copied)).toEqual([
      "time",
      "level",
      "source",
      "event",
      "text",
      "subject",
      "actor",
      "related",
      "link",
      "fields",
    ]);
    expect(index).toBeGreaterThan(0);
    await details.getByRole("button", { name: "Open run" }).click();
    await page.waitForURL((url) => url.pathname === "/dashboard/agents");
  });
});
