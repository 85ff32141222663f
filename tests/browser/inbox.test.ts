// The Inbox in Chromium on the web build against the local service: the
// popover beside the sidebar button and focus back to it, a reply row that
// opens its thread, the page route of a fresh tab, Mark all read, and the
// phone sheet that keeps Tab inside.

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

async function open(path: string, width = 1280): Promise<Page> {
  context = await site.browser.newContext({ viewport: { width, height: 800 } });
  const page = await context.newPage();
  page.setDefaultTimeout(10000);
  await page.goto(`${site.origin}/login`);
  await signIn(site, page, "alice@northwind.test");
  await page.goto(`${site.origin}${path}`);
  await page.waitForSelector(FRONT_PAGE);
  return page;
}

const inboxButton = (page: Page) => page.locator('[data-tour="inbox"]').first();
const inbox = (page: Page) => page.getByRole("dialog", { name: "Inbox" });
const replyRow = (page: Page, where: string) =>
  inbox(page).getByRole("button", { name: new RegExp(`thread in ${where}`) });

describe("the inbox popover", () => {
  it("sits beside the sidebar button and gives focus back to it on Escape", async () => {
    const page = await open("/dashboard");
    await inboxButton(page).click();
    await replyRow(page, "#general").waitFor();
    const button = (await inboxButton(page).boundingBox())!;
    const popover = (await inbox(page).boundingBox())!;
    // Beside the button (the entry animation may still move it by a pixel).
    expect(Math.abs(popover.x - (button.x + button.width + 8))).toBeLessThan(2);
    expect(await inbox(page).getAttribute("aria-modal")).toBeNull();
    await inbox(page)
      .getByRole("tab", { name: /Replies/ })
      .waitFor();

    await page.keyboard.press("Escape");
    await expect.poll(() => inbox(page).count()).toBe(0);
    expect(
      await page.evaluate(() => document.activeElement?.closest('[data-tour="inbox"]') !== null),
    ).toBe(true);
  });

  it("opens a reply's parent room on the thread's message and closes", async () => {
    const page = await open("/dashboard");
    await inboxButton(page).click();
    const row = replyRow(page, "#general");
    await expect.poll(() => row.getAttribute("aria-label")).toMatch(/replied: .+, unread$/);
    // The room reads its router state once and clears it: the state is taken as it is pushed.
    await page.evaluate(() => {
      const pushed: unknown[] = [];
      (window as unknown as { __pushed: unknown[] }).__pushed = pushed;
      const push = history.pushState.bind(history);
      history.pushState = (data: unknown, unused: string, url?: string | URL | null) => {
        pushed.push((data as { usr?: unknown } | null)?.usr);
        push(data, unused, url);
      };
    });
    await row.click();
    await page.waitForFunction(() => location.pathname === "/dashboard/rooms/general");
    await expect.poll(() => inbox(page).count()).toBe(0);
    const pushed = await page.evaluate(
      () => (window as unknown as { __pushed: unknown[] }).__pushed,
    );
    expect(pushed[0]).toEqual({ targetMessageIndex: 13, openThread: "thread.general.13" });
  });

  it("opens the room with the thread panel on that reply's thread", async () => {
    const page = await open("/dashboard");
    await inboxButton(page).click();
    await replyRow(page, "#general").click();
    const panel = page.locator(
      '[data-tab-pane]:not([inert]) [data-thread-panel="thread.general.13"]',
    );
    await panel.waitFor();
    expect(await panel.getAttribute("aria-label")).toBe("Thread");
    // The anchor heads the panel, the replies follow it, and the chip under the anchor is marked open.
    await panel.locator("[data-thread-parent] [data-message-row]").waitFor();
    await panel.locator("[data-thread-scroll] [data-index] [data-message-row]").first().waitFor();
    await page
      .locator(
        '[data-tab-pane]:not([inert]) [data-timeline] [data-thread-chip][aria-current="true"]',
      )
      .waitFor();
    await page.keyboard.press("Escape");
    await expect.poll(() => panel.count()).toBe(0);
  });

  it("marks every reply read and empties the Replies tab", async () => {
    const page = await open("/dashboard");
    await inboxButton(page).click();
    await replyRow(page, "DM with").waitFor();
    await inbox(page)
      .getByRole("tab", { name: /Replies/ })
      .click();
    await inbox(page).getByRole("button", { name: "Mark all read" }).click();
    await expect
      .poll(() =>
        inbox(page)
          .getByRole("button", { name: /thread in/ })
          .count(),
      )
      .toBe(0);
    await inbox(page)
      .getByText(/No unread replies in your threads.|You're all caught up/)
      .waitFor();
    expect(await inbox(page).getByRole("alert").textContent()).toBe("");
  });
});

describe("the inbox page", () => {
  it("closes a fresh tab's inbox onto /dashboard", async () => {
    const page = await open("/dashboard/inbox");
    await inbox(page).waitFor();
    await page.keyboard.press("Escape");
    await page.waitForFunction(() => location.pathname === "/dashboard");
    await expect.poll(() => inbox(page).count()).toBe(0);
  });

  it("is a full-screen sheet at 390 px with a back arrow, and Tab stays inside", async () => {
    const page = await open("/dashboard/inbox", 390);
    await inbox(page).waitFor();
    expect(await inbox(page).getAttribute("aria-modal")).toBe("true");
    const box = (await inbox(page).boundingBox())!;
    expect([box.x, box.y, box.width]).toEqual([0, 0, 390]);
    for (let i = 0; i < 12; i++) {
      await page.keyboard.press(i % 3 === 2 ? "Shift+Tab" : "Tab");
      expect(
        await page.evaluate(() =>
          Boolean(document.activeElement?.closest('[role="dialog"][aria-label="Inbox"]')),
        ),
      ).toBe(true);
    }
    await inbox(page).getByRole("button", { name: "Back" }).click();
    await page.waitForFunction(() => location.pathname === "/dashboard");
  });
});
