// The customer inbox in Chromium on the web build: Dana's Business home
// lists Harbor's WhatsApp customers newest first with their hand-off
// statuses and counts, filters those that need staff, opens a customer's
// room, and shows a take-over made there after a focus refresh.

import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import type { BrowserContext, Page } from "playwright-core";
import { FRONT_PAGE, frontPage, signIn, startFrameSite, type FrameSite } from "./frame/framePage";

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

async function openInbox(): Promise<Page> {
  const page = await context.newPage();
  page.setDefaultTimeout(10000);
  await page.clock.install();
  await page.goto(`${site.origin}/login`);
  await signIn(site, page, "dana@harbor.test");
  await page.goto(`${site.origin}/dashboard`);
  await page.waitForSelector(FRONT_PAGE);
  return page;
}

const inbox = (page: Page) =>
  page.locator("[data-tab-pane]:not([inert])").getByRole("main", {
    name: "WhatsApp customer inbox",
  });
const rowLabels = (page: Page) =>
  inbox(page)
    .getByTestId("wa-customer-row")
    .evaluateAll((rows) => rows.map((r) => r.getAttribute("aria-label") ?? ""));
const rowIds = (page: Page) =>
  inbox(page)
    .getByTestId("wa-customer-row")
    .evaluateAll((rows) => rows.map((r) => r.getAttribute("data-room-id")));
const tabTexts = (page: Page) =>
  inbox(page).getByRole("tablist", { name: "Filter customers" }).getByRole("tab").allTextContents();
const settled = async (page: Page) =>
  expect
    .poll(async () => (await rowLabels(page)).some((label) => label.includes("Checking…")))
    .toBe(false);
const rowOf = (page: Page, room: string) =>
  inbox(page).locator(`[data-testid="wa-customer-row"][data-room-id="${room}"]`);

describe("the customer inbox", () => {
  it("opens Dana's Harbor on the inbox with the seeded customers, statuses and counts", async () => {
    const page = await openInbox();
    expect(await frontPage(page)).toBe("Customer inbox");
    await expect.poll(() => rowIds(page).then((ids) => ids.length)).toBe(7);
    await settled(page);
    const ids = await rowIds(page);
    expect(ids.slice(0, 2)).toEqual(["wa-kwame-mensah", "wa-priya-shah"]);
    expect(ids.at(-1)).toBe("wa-yuki-tanaka");
    const labels = await rowLabels(page);
    expect(labels).toContain("Open conversation with Priya Shah, Taken over by staff");
    expect(labels).toContain("Open conversation with Lena Fischer, Opted out");
    expect(labels).toContain("Open conversation with Sofia Rossi, AI");
    expect(labels).toContainEqual(
      expect.stringMatching(/^Open conversation with Kwame Mensah, AI, \d+ unread$/),
    );
    expect(labels).toContainEqual(
      expect.stringMatching(
        /^Open conversation with Maria Lopez \(\+34 600 111 222\), Taken over by staff/,
      ),
    );
    expect(await tabTexts(page)).toEqual(["All 7", "Needs staff 2", "Unread 2"]);
  });

  it("filters the customers who need staff", async () => {
    const page = await openInbox();
    await settled(page);
    await inbox(page)
      .getByRole("tab", { name: /Needs staff/ })
      .click();
    expect((await rowIds(page)).sort()).toEqual(["wa-maria-lopez", "wa-priya-shah"]);
    await inbox(page)
      .getByRole("tab", { name: /Unread/ })
      .click();
    expect(await rowIds(page)).toContain("wa-kwame-mensah");
  });

  it("opens a row's room; a take-over there shows in the inbox, and a focus refresh reads again", async () => {
    const page = await openInbox();
    await settled(page);
    await rowOf(page, "wa-kwame-mensah").click();
    await page.waitForFunction(() => location.pathname === "/dashboard/rooms/wa-kwame-mensah");
    await expect.poll(() => frontPage(page)).toBe("Room");
    const room = page.locator("[data-tab-pane]:not([inert]) [data-room]");
    await room.getByRole("button", { name: "Take over" }).first().click();
    await expect
      .poll(() => room.getByTestId("handoff-label").first().textContent())
      .toMatch(/^Human · you · back to AI /);
    await page.goBack();
    await expect.poll(() => frontPage(page)).toBe("Customer inbox");
    await settled(page);
    expect(await rowOf(page, "wa-kwame-mensah").getAttribute("aria-label")).toMatch(
      /^Open conversation with Kwame Mensah, Taken over by staff/,
    );
    // The inbox does not fetch again until a focus 15 s after the last.
    await site.control.setHandoff("wa-kwame-mensah", { active: false });
    await page.clock.fastForward(20_000);
    await page.evaluate(() => window.dispatchEvent(new Event("focus")));
    await expect
      .poll(() => rowOf(page, "wa-kwame-mensah").getAttribute("aria-label"))
      .toMatch(/^Open conversation with Kwame Mensah, AI/);
  });

  it("hands Maria back to the AI from her room, and the inbox shows AI", async () => {
    const page = await openInbox();
    await settled(page);
    await rowOf(page, "wa-maria-lopez").click();
    await page.waitForFunction(() => location.pathname === "/dashboard/rooms/wa-maria-lopez");
    const room = page.locator("[data-tab-pane]:not([inert]) [data-room]");
    await expect
      .poll(() => room.getByTestId("handoff-label").first().textContent())
      .toBe("Human · you");
    await room.getByRole("button", { name: "Return to AI" }).first().click();
    await expect
      .poll(() => room.getByTestId("handoff-label").first().textContent())
      .toBe("AI replying");
    await page.goBack();
    await expect
      .poll(() => rowOf(page, "wa-maria-lopez").getAttribute("aria-label"))
      .toMatch(/^Open conversation with Maria Lopez \(\+34 600 111 222\), AI/);
  });

  it("shows the control as a band under the phone header", async () => {
    await context.close();
    context = await site.browser.newContext({ viewport: { width: 390, height: 800 } });
    const page = await openInbox();
    await settled(page);
    await rowOf(page, "wa-priya-shah").click();
    const band = page.locator('[data-tab-pane]:not([inert]) [data-handoff="band"]');
    await expect
      .poll(() => band.getByTestId("handoff-label").textContent())
      .toBe("Human · Alice Martin");
    expect(await band.textContent()).toMatch(/Back to AI \d{1,2}:\d{2} [AP]M/);
    expect(await band.getByRole("button", { name: "Return to AI" }).count()).toBe(1);
  });
});
