// Message bodies in Chromium on a production build with the real style
// sheet: diagrams drawn without HTML labels and exported as PNG, the code
// highlighter and the diagram library loading only when first needed, wide
// tables scrolling sideways, and the image viewer's zoom and swipe.

import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import type { BrowserContext, Page } from "playwright-core";
import { BODY_TEXTS } from "../service/seedBodies";
import { startBrowserRoad, type BrowserRoad } from "./harness";
import { buildStyledPage } from "./styledPage";

let road: BrowserRoad;
let context: BrowserContext;

beforeAll(async () => {
  road = await startBrowserRoad((origins) => buildStyledPage("bodies", origins));
});

afterAll(async () => {
  await road?.close();
});

beforeEach(async () => {
  await context?.close();
  context = await road.browser.newContext({
    viewport: { width: 1000, height: 800 },
    acceptDownloads: true,
    hasTouch: true,
  });
});

async function openPage(): Promise<{ page: Page; scripts: string[] }> {
  const page = await context.newPage();
  page.setDefaultTimeout(15000);
  const scripts: string[] = [];
  page.on("request", (req) => {
    if (req.resourceType() === "script") scripts.push(new URL(req.url()).pathname);
  });
  await page.goto(`${road.site.origin}/`);
  await page.waitForSelector("body[data-ready='1']", { state: "attached" });
  return { page, scripts };
}

describe("diagrams", () => {
  it("loads the diagram library on first use and draws without HTML labels", async () => {
    const { page, scripts } = await openPage();
    await page.evaluate(() => window.bodies.mountTexts(["Just text with @someone"]));
    await page.waitForSelector("[data-message-body]");
    const before = scripts.length;
    await page.evaluate((text) => window.bodies.mountTexts([text]), BODY_TEXTS.diagram);
    await page.waitForSelector("[data-mermaid-svg] svg");
    expect(scripts.length).toBeGreaterThan(before);
    const svg = page.locator("[data-mermaid-svg] svg");
    expect(await svg.locator("foreignObject").count()).toBe(0);
    expect(await svg.locator("text").allTextContents()).toEqual(
      expect.arrayContaining(["Freeze", "Ship"]),
    );
    expect(await page.locator("[id^='dmermaid-']").count()).toBe(0);
  });

  it("copies the diagram as a PNG and downloads it", async () => {
    await context.grantPermissions(["clipboard-read", "clipboard-write"], {
      origin: road.site.origin,
    });
    const { page } = await openPage();
    await page.evaluate((text) => window.bodies.mountTexts([text]), BODY_TEXTS.diagram);
    await page.waitForSelector("[data-mermaid-svg] svg");
    await page.getByTitle("Copy as PNG").click();
    await page.getByText("Copied", { exact: true }).waitFor();
    const copied = await page.evaluate(async () => {
      const [item] = await navigator.clipboard.read();
      const blob = await item!.getType("image/png");
      const bitmap = await createImageBitmap(blob);
      return { type: blob.type, width: bitmap.width, height: bitmap.height };
    });
    const box = await page.evaluate(() =>
      document.querySelector("[data-mermaid-svg] svg")!.getAttribute("viewBox"),
    );
    const [, , w, h] = box!.split(/\s+/).map(Number);
    // Drawn again for the image, in the system font: about twice the
    // diagram on screen, at scale 2.
    expect(copied.type).toBe("image/png");
    expect((copied.width % 2) + (copied.height % 2)).toBe(0);
    expect(copied.width / (2 * w!)).toBeGreaterThan(0.8);
    expect(copied.width / (2 * w!)).toBeLessThan(1.25);
    expect(copied.height / (2 * h!)).toBeGreaterThan(0.8);
    expect(copied.height / (2 * h!)).toBeLessThan(1.25);
    const [download] = await Promise.all([
      page.waitForEvent("download"),
      page.getByTitle("Download as PNG").click(),
    ]);
    expect(download.suggestedFilename()).toMatch(/^diagram-\d{14}\.png$/);
    await page.getByText("Saved", { exact: true }).waitFor();
  });

  it("shows a broken diagram's error", async () => {
    const { page } = await openPage();
    await page.evaluate(() =>
      window.bodies.mountTexts(["```mermaid\nflowchart LR\n  A --> \n  -->-->\n```"]),
    );
    const alert = page.getByRole("alert");
    await alert.waitFor();
    expect(await alert.textContent()).toMatch(/^The diagram has an error: /);
  });
});

describe("code and tables", () => {
  it("highlights code once its grammar has loaded", async () => {
    const { page, scripts } = await openPage();
    await page.evaluate(() => window.bodies.mountTexts(["plain words only"]));
    await page.waitForSelector("[data-message-body]");
    const before = scripts.length;
    await page.evaluate((text) => window.bodies.mountTexts([text]), BODY_TEXTS.code);
    await page.waitForSelector("[data-code-block='typescript'] code .token");
    expect(scripts.length).toBeGreaterThan(before);
    expect(
      await page
        .locator("[data-code-block] code")
        .evaluate((el) => getComputedStyle(el).whiteSpace),
    ).toBe("pre-wrap");
    expect(await page.locator("a").textContent()).toBe(
      "docs.example.org/guides/uploads/…sing-the-limits…",
    );
  });

  it("scrolls a wide table sideways inside the message", async () => {
    await context.close();
    context = await road.browser.newContext({ viewport: { width: 420, height: 800 } });
    const { page } = await openPage();
    await page.evaluate((text) => window.bodies.mountTexts([text]), BODY_TEXTS.table);
    const scroller = page.locator("[data-table-scroll]");
    await scroller.waitFor();
    const sizes = await scroller.evaluate((el) => {
      el.scrollLeft = 10000;
      return {
        scroll: el.scrollWidth,
        client: el.clientWidth,
        left: el.scrollLeft,
        page: document.documentElement.scrollWidth,
      };
    });
    expect(sizes.scroll).toBeGreaterThan(sizes.client);
    expect(sizes.left).toBe(sizes.scroll - sizes.client);
    expect(sizes.page).toBeLessThanOrEqual(420);
  });
});

describe("the image viewer", () => {
  const PIXEL = {
    upload_id: "up_seed_pixel",
    name: "mock.png",
    mime_type: "image/png",
    size: 70,
  };

  async function openViewer(): Promise<Page> {
    const { page } = await openPage();
    await page.evaluate(
      (app) => window.bodies.signIn(app, "alice@northwind.test"),
      road.service.origins.app,
    );
    await page.evaluate((file) => window.bodies.mountFiles([file]), PIXEL);
    await page.waitForSelector("[data-image-tile] img");
    await page.getByRole("button", { name: "Open mock.png" }).click();
    await page.waitForSelector("[data-viewer-image]");
    return page;
  }

  const scaleOf = (page: Page) =>
    page
      .locator(".react-transform-component")
      .evaluate((el) => new DOMMatrix(getComputedStyle(el).transform).a);

  it("zooms by double click and back", async () => {
    const page = await openViewer();
    const stage = page.locator(".react-transform-wrapper");
    await stage.dblclick();
    // one step of 1.5 above the fitted size, once the zoom has settled
    await expect.poll(() => scaleOf(page)).toBeCloseTo(2.5, 2);
    await stage.dblclick();
    await expect.poll(() => scaleOf(page)).toBeCloseTo(1, 1);
    await page.keyboard.press("Escape");
    expect(await page.locator("[data-image-viewer]").count()).toBe(0);
  });

  it("closes on a swipe down past 80 px, not on a short one", async () => {
    const page = await openViewer();
    const swipe = (distance: number) =>
      page.evaluate((distance) => {
        const target = document.querySelector("[data-viewer-image]")!;
        const at = (y: number) => [new Touch({ identifier: 1, target, clientX: 200, clientY: y })];
        const fire = (type: string, touches: Touch[]) =>
          target.dispatchEvent(
            new TouchEvent(type, {
              bubbles: true,
              cancelable: true,
              touches,
              changedTouches: touches,
            }),
          );
        fire("touchstart", at(200));
        fire("touchmove", at(200 + distance));
        fire("touchend", []);
      }, distance);
    await swipe(40);
    expect(await page.locator("[data-image-viewer]").count()).toBe(1);
    await swipe(120);
    await expect.poll(() => page.locator("[data-image-viewer]").count()).toBe(0);
  });
});
