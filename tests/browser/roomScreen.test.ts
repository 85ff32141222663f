// The room screen's edges in Chromium on the web build against the local
// service: a document room's address, a room that is gone or in another
// organisation, the phone's back with a panel open, joining and rooms that
// can't be joined, the member list's cut, and the Work start band.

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
});

const ROOM = "[data-tab-pane]:not([inert]) [data-room]";

async function signedIn(
  email = "alice@northwind.test",
  viewport = { width: 1280, height: 800 },
): Promise<Page> {
  context = await site.browser.newContext({ viewport });
  const page = await context.newPage();
  page.setDefaultTimeout(15000);
  await page.goto(`${site.origin}/login`);
  await signIn(site, page, email);
  return page;
}

/** Signs Alice in, opens the room and its details from the member button. */
async function roomDetails(room: string) {
  const page = await signedIn();
  await page.goto(`${site.origin}/dashboard/rooms/${room}`);
  await page.waitForSelector(`${ROOM} [data-message-row]`);
  await page.getByTestId("member-count").click();
  const panel = page.locator("[data-details-panel]");
  await panel.waitFor();
  return { page, panel };
}

const pathOf = (page: Page) => page.evaluate(() => location.pathname + location.search);

/** An engine call as a demo member, outside the page. */
async function asMember(email: string, method: string, path: string, body?: unknown) {
  const login = await fetch(`${site.service.origins.app}/api/auth/login`, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({ email, password: "ovela-demo" }),
  });
  const token = (await login.json()).membership.ovela_token as string;
  const res = await fetch(`${site.service.origins.engine}/v1/spaces/northwind${path}`, {
    method,
    headers: { Authorization: `Bearer ${token}`, "Content-Type": "application/json" },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  expect(res.ok).toBe(true);
}

describe("addresses that are not a room", () => {
  it("a document room lands on the document page without leaving a history entry", async () => {
    const page = await signedIn();
    await page.goto(`${site.origin}/dashboard`);
    await page.waitForSelector("[data-tab-pane]");
    const before = await page.evaluate(() => history.length);
    await page.goto(`${site.origin}/dashboard/rooms/doc-release-notes`);
    await page.waitForFunction(
      () => location.pathname === "/dashboard/documents/doc-release-notes",
    );
    expect(await page.evaluate(() => history.length)).toBe(before + 1);
    await page.goBack();
    await page.waitForFunction(() => location.pathname === "/dashboard");
  });

  it("a deleted room says it isn't here and leads back home", async () => {
    await asMember("alice@northwind.test", "DELETE", "/rooms/design");
    const page = await signedIn();
    await page.goto(`${site.origin}/dashboard/rooms/design`);
    await page.getByText("This room isn’t here").waitFor();
    await page.getByText("It was deleted, or it belongs to another workspace.").waitFor();
    await page.getByRole("link", { name: "Back to Home" }).click();
    await page.waitForURL((url) => url.pathname === "/dashboard");
  });

  it("a room of another of the member's organisations offers to switch there", async () => {
    const page = await signedIn();
    await page.goto(`${site.origin}/dashboard/rooms/harbor-general?space=harbor`);
    await page.getByText("This room is in Harbor Goods").waitFor();
    await page.getByRole("button", { name: "Open in Harbor Goods" }).click();
    await page.waitForSelector(`${ROOM}[data-room="harbor-general"] [data-message-row]`);
    expect(await page.evaluate(() => localStorage.getItem("ovela_space"))).toBe("harbor");
  });

  it("a space the member does not belong to is not offered", async () => {
    const page = await signedIn();
    await page.goto(`${site.origin}/dashboard/rooms/harbor-general?space=elsewhere`);
    await page.getByText("This room isn’t here").waitFor();
    expect(await page.getByRole("button", { name: /Open in/ }).count()).toBe(0);
  });
});

describe("panels on a phone", () => {
  it("back closes the open details before it leaves the room", async () => {
    const page = await signedIn("alice@northwind.test", { width: 390, height: 844 });
    await page.goto(`${site.origin}/dashboard`);
    await page.waitForSelector("[data-tab-pane]");
    await page.goto(`${site.origin}/dashboard/rooms/general`);
    await page.waitForSelector(`${ROOM} [data-message-row]`);
    await page.getByRole("button", { name: "Channel details menu" }).click();
    await page.locator("[data-details-panel]").waitFor();
    await page.goBack();
    await page.locator("[data-details-panel]").waitFor({ state: "detached" });
    expect(await pathOf(page)).toBe("/dashboard/rooms/general");
    await page.goBack();
    await page.waitForFunction(() => location.pathname === "/dashboard");
  });

  it("closing the details by their own button gives the history entry back", async () => {
    const page = await signedIn("alice@northwind.test", { width: 390, height: 844 });
    await page.goto(`${site.origin}/dashboard/rooms/general`);
    await page.waitForSelector(`${ROOM} [data-message-row]`);
    const before = await page.evaluate(() => history.state?.panel ?? false);
    expect(before).toBe(false);
    await page.getByRole("button", { name: "Channel details menu" }).click();
    await page.locator("[data-details-panel]").waitFor();
    expect(await page.evaluate(() => history.state?.panel)).toBe(true);
    await page.locator("[data-details-panel]").getByRole("button", { name: "Back" }).click();
    await page.locator("[data-details-panel]").waitFor({ state: "detached" });
    await page.waitForFunction(() => !history.state?.panel);
    expect(await pathOf(page)).toBe("/dashboard/rooms/general");
  });
});

describe("joining", () => {
  it("a public channel the member is not in offers to join, then the composer shows", async () => {
    const page = await signedIn();
    await page.goto(`${site.origin}/dashboard/rooms/hiring`);
    await page.getByText("You're not in this channel yet. Join to post here.").waitFor();
    await page.getByRole("button", { name: "Join channel" }).click();
    await page.locator(`${ROOM} [data-join-prompt]`).waitFor({ state: "detached" });
    await page.locator(`${ROOM} textarea, ${ROOM} [contenteditable="true"]`).first().waitFor();
    const joins = await site.control.requests({
      method: "POST",
      path: "/v1/spaces/northwind/rooms/hiring/join",
    });
    expect(joins).toHaveLength(1);
  });

  it("a closed channel explains why it can't be joined and offers no button", async () => {
    const page = await signedIn();
    await page.goto(`${site.origin}/dashboard/rooms/q3-retro`);
    await page
      .locator(`${ROOM} [data-room-main] [data-join-prompt]`)
      .getByText(
        "This channel is closed, so it can't be joined. Only the people already in it see its messages.",
      )
      .waitFor();
    expect(await page.getByRole("button", { name: /^Join/ }).count()).toBe(0);
  });
});

describe("details", () => {
  it("eight members show six and a button that shows them all", async () => {
    const { panel } = await roomDetails("offsite-planning");
    await panel.getByRole("button", { name: "Show all 8 members" }).waitFor();
    expect(await panel.locator("[data-member-row]").count()).toBe(6);
    await panel.getByRole("button", { name: "Show all 8 members" }).click();
    expect(await panel.locator("[data-member-row]").count()).toBe(8);
    // The member who left the space shows by id.
    await panel.locator('[data-member-row="nw-sam"]').getByText("nw-sam").waitFor();
  });

  it("a role changed in the details reaches the engine and the member list", async () => {
    const { panel } = await roomDetails("design");
    await panel.getByLabel("Role of Chen Wei").selectOption("admin");
    await site.control.waitForRequests({
      method: "PUT",
      path: "/v1/spaces/northwind/rooms/design/members/nw-chen/role",
    });
    const [put] = await site.control.requests({
      method: "PUT",
      path: "/v1/spaces/northwind/rooms/design/members/nw-chen/role",
    });
    expect(put!.body).toEqual({ role: "admin" });
    expect(await panel.getByLabel("Role of Chen Wei").inputValue()).toBe("admin");
  });
});

describe("the Work start band", () => {
  it("shows to the owner of a queued Work, and starting hides it", async () => {
    await site.control.script({
      method: "POST",
      path: "/v1/spaces/northwind/rooms/work-docs-refresh/start",
      status: 200,
      body: {},
    });
    const page = await signedIn();
    await page.goto(`${site.origin}/dashboard/rooms/work-docs-refresh`);
    const band = page.getByTestId("work-start-band");
    await band.getByText("Queued · not started").waitFor();
    await page.getByTestId("work-start").click();
    await band.waitFor({ state: "detached" });
  });

  it("is not shown to a plain member of the Work", async () => {
    await asMember("alice@northwind.test", "POST", "/rooms/work-docs-refresh/invite/batch", {
      invites: [{ agent_id: "nw-chen", role: "member" }],
    });
    const page = await signedIn("chen@northwind.test");
    await page.goto(`${site.origin}/dashboard/rooms/work-docs-refresh`);
    await page.waitForSelector(`${ROOM} [data-message-row]`);
    await page.getByTestId("room-meta").waitFor();
    expect(await page.getByTestId("work-start-band").count()).toBe(0);
  });
});

describe("room actions", () => {
  it("editing saves the name and description and shows them in the header", async () => {
    const { page, panel } = await roomDetails("design");
    await panel.getByRole("button", { name: "Edit channel" }).click();
    const dialog = page.getByRole("dialog", { name: "Edit channel" });
    await dialog.getByLabel("Name").fill("design-crit");
    await dialog.getByLabel("Description").fill("Weekly critique");
    await dialog.getByRole("button", { name: "Save changes" }).click();
    await dialog.waitFor({ state: "detached" });
    const [patch] = await site.control.requests({
      method: "PATCH",
      path: "/v1/spaces/northwind/rooms/design",
    });
    expect(patch!.body).toEqual({ name: "design-crit", description: "Weekly critique" });
    await page.getByTestId("room-meta").getByText("Weekly critique · 4 members").waitFor();
    await page.locator("[data-room-header]").getByTitle("design-crit").waitFor();
  });

  it("deleting asks first, then leaves for the dashboard", async () => {
    const { page, panel } = await roomDetails("design");
    await panel.getByRole("button", { name: "Delete channel" }).click();
    await page
      .getByText("This will permanently delete this channel and all its messages.", {
        exact: false,
      })
      .waitFor();
    await page.getByRole("button", { name: "Delete", exact: true }).click();
    await page.waitForFunction(() => location.pathname === "/dashboard");
    expect(
      await site.control.requests({ method: "DELETE", path: "/v1/spaces/northwind/rooms/design" }),
    ).toHaveLength(1);
  });
});

describe("the header's notice line", () => {
  it("says the connection is lost only while the stream fails, and Connecting until it is back", async () => {
    const page = await signedIn();
    await page.goto(`${site.origin}/dashboard/rooms/general`);
    await page.waitForSelector(`${ROOM} [data-message-row]`);
    const notice = page.locator(`${ROOM} [data-room-notice]`);
    expect(await notice.count()).toBe(0);
    await site.control.script({
      method: "GET",
      path: "/v1/spaces/northwind/stream",
      status: 503,
      times: 2,
    });
    await site.control.dropStreams();
    await notice.getByText("Connection lost. Retrying…").waitFor();
    await page.locator(`${ROOM} [data-room-header]`).getByText("Connecting").waitFor();
    // The retries back off; the stream comes back once the failures are used up.
    await page
      .locator(`${ROOM} [data-room-header]`)
      .getByText("Connecting")
      .waitFor({ state: "detached", timeout: 20000 });
    expect(await notice.count()).toBe(0);
  });
});
