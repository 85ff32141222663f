// The "Share to" sheet in the signed-in frame inside a stand-in of the
// Android wrapper: content shared before the page was ready shows the
// sheet, and choosing a conversation opens its room with the share waiting.

import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import type { BrowserContext } from "playwright-core";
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
  context = await site.browser.newContext({
    viewport: { width: 400, height: 800 },
    hasTouch: true,
  });
});

describe("the share sheet", () => {
  it("hands a share to the chosen conversation and opens its room", async () => {
    const page = await context.newPage();
    page.setDefaultTimeout(10000);
    await page.goto(`${site.origin}/login`);
    await signIn(site, page, "alice@northwind.test");
    await page.addInitScript(() => {
      let share: string | null = JSON.stringify({ text: "Look at this", skipped: 1 });
      (window as unknown as Record<string, unknown>).OvelaAndroid = {
        getFcmToken: () => "",
        takeShare: () => {
          const next = share;
          share = null;
          return next ?? "";
        },
      };
    });
    await page.goto(`${site.origin}/dashboard`);
    const sheet = page.getByRole("dialog", { name: "Share to" });
    await sheet.waitFor();
    expect(await sheet.locator("[data-share-summary]").textContent()).toBe("text: Look at this");
    expect(await sheet.getByRole("status").textContent()).toBe("1 file too large to share");
    await sheet.getByLabel("Find a conversation").fill("desi");
    expect(
      await sheet
        .locator("[data-share-room]")
        .evaluateAll((rows) => rows.map((r) => r.getAttribute("data-share-room"))),
    ).toEqual(["design"]);
    await sheet.locator("[data-share-room='design']").click();
    await page.waitForURL(`${site.origin}/dashboard/rooms/design`);
    expect(await page.getByRole("dialog", { name: "Share to" }).count()).toBe(0);
    const taken = await page.evaluate(() => {
      const other = window.frame.takePendingShare("general");
      const share = window.frame.takePendingShare("design");
      return { other, text: share?.text, again: window.frame.takePendingShare("design") };
    });
    expect(taken).toEqual({ other: null, text: "Look at this", again: null });
  });
});
