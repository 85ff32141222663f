// The navigation frame in Chromium with the real style sheet: the sidebar
// as a fixed column on wide windows (hidden with Ctrl+\ and shown again on
// the left edge), as a drawer on narrow ones, and the Menu page and the
// business tab bar on phones.

import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import type { BrowserContext, Page } from "playwright-core";
import { FRONT_PAGE, signIn, startFrameSite, type FrameSite } from "./frame/framePage";

let site: FrameSite;
let context: BrowserContext | undefined;

beforeAll(async () => {
  site = await startFrameSite();
});

afterAll(async () => {
  await site?.close();
});

beforeEach(async () => {
  await site.control.reset();
  await context?.close();
  context = undefined;
});

async function openFrame(
  path: string,
  width: number,
  email = "alice@northwind.test",
): Promise<Page> {
  context = await site.browser.newContext({ viewport: { width, height: 800 } });
  const page = await context.newPage();
  page.setDefaultTimeout(10000);
  await page.goto(`${site.origin}/login`);
  await signIn(site, page, email);
  await page.goto(`${site.origin}${path}`);
  await page.waitForSelector(FRONT_PAGE);
  return page;
}

const sidebar = (page: Page) => page.getByRole("navigation", { name: "Sidebar" });

/** An element's box in CSS pixels of the page, undoing the browser build's page zoom. */
function cssBox(page: Page, selector: string) {
  return page.locator(selector).evaluate((el) => {
    const zoom =
      Number(getComputedStyle(document.documentElement).getPropertyValue("--ui-zoom")) || 1;
    const r = el.getBoundingClientRect();
    return { left: Math.round(r.left / zoom), width: Math.round(r.width / zoom) };
  });
}
const pageColumnLeft = async (page: Page) => (await cssBox(page, "[data-page-column]")).left;

describe("wide windows", () => {
  it("show the sidebar as a 248 px column beside the page, without the narrow top bar", async () => {
    const page = await openFrame("/dashboard/works", 1280);
    expect(await cssBox(page, 'nav[aria-label="Sidebar"]')).toEqual({ left: 0, width: 248 });
    expect(await pageColumnLeft(page)).toBe(252);
    expect(await page.getByRole("button", { name: "Open navigation" }).isVisible()).toBe(false);
  });

  it("hide it with Ctrl+\\ across a reload, and show it while the pointer is at the left edge", async () => {
    const page = await openFrame("/dashboard/works", 1280);
    await page.keyboard.press("Control+Backslash");
    await sidebar(page).waitFor({ state: "detached" });
    expect(await pageColumnLeft(page)).toBe(0);
    await page.reload();
    await page.waitForSelector(FRONT_PAGE);
    expect(await sidebar(page).count()).toBe(0);

    await page.mouse.move(3, 400);
    await sidebar(page).waitFor();
    await page.mouse.move(900, 400);
    await sidebar(page).waitFor({ state: "detached" });
  });
});

describe("narrow windows", () => {
  it("open the sidebar as a drawer from the top bar and close it with Escape", async () => {
    const page = await openFrame("/dashboard/works", 800);
    expect(await sidebar(page).count()).toBe(0);
    await page.getByRole("button", { name: "Open navigation" }).click();
    const close = page.getByRole("button", { name: "Close navigation" });
    await close.waitFor();
    expect(await close.evaluate((el) => el === document.activeElement)).toBe(true);
    expect((await sidebar(page).boundingBox())?.x).toBe(0);
    await page.keyboard.press("Escape");
    await sidebar(page).waitFor({ state: "detached" });
  });
});

describe("phones", () => {
  it("open the Menu page from the drawer button", async () => {
    const page = await openFrame("/dashboard/documents", 390);
    await page.getByRole("button", { name: "Open navigation" }).click();
    await page.waitForFunction(() => location.pathname === "/dashboard/menu");
    expect(await sidebar(page).count()).toBe(0);
  });

  it("show the business tab bar at the bottom, and a press opens its entry", async () => {
    const page = await openFrame("/dashboard/works", 390, "dana@harbor.test");
    const bar = page.getByRole("navigation", { name: "Tabs" });
    const box = await bar.boundingBox();
    expect(box && Math.round(box.y + box.height)).toBe(800);
    await bar.getByRole("button", { name: "Team" }).click();
    await page.waitForFunction(
      () => location.pathname + location.search === "/dashboard?tab=rooms",
    );
    await expect
      .poll(() => bar.getByRole("button", { name: "Team" }).getAttribute("aria-current"))
      .toBe("page");
  });
});

describe("conversation sections", () => {
  const unreadOf = async (page: Page, room: string) => {
    const pill = page.locator(
      `nav[aria-label="Sidebar"] a[href="/dashboard/rooms/${room}"] [role="img"][aria-label$=" unread"]`,
    );
    if ((await pill.count()) === 0) return 0;
    return Number.parseInt((await pill.getAttribute("aria-label")) ?? "0", 10);
  };

  it("list the store's channels and raise a channel's count when another member writes there", async () => {
    const page = await openFrame("/dashboard/works", 1280);
    const general = page.locator('nav[aria-label="Sidebar"] a[href="/dashboard/rooms/general"]');
    await general.waitFor();
    await site.control.waitForStreams(1);
    const before = await unreadOf(page, "general");
    await site.control.pushEvent("entry", {
      room_id: "general",
      entry: {
        global_index: 1_000_000,
        sender: "nw-bruno",
        timestamp_ms: Date.now() + 1000,
        payload: {
          type: "message",
          message_id: "m-sidebar",
          parts: [{ kind: "text", text: "Hi" }],
        },
      },
    });
    await expect.poll(() => unreadOf(page, "general")).toBe(before + 1);
  });
});
