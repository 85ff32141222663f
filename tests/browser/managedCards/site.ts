// The build of the managed cards page, with the real style sheet, and the
// road a test file drives it on.

import tailwindcss from "@tailwindcss/vite";
import type { BrowserContext, Page } from "playwright-core";
import { afterAll, beforeAll, beforeEach } from "vitest";
import type { ServiceOrigins } from "../../service/service";
import { buildSite, startBrowserRoad, type BrowserRoad } from "../harness";

export const buildManagedCardsPage = (origins: ServiceOrigins): Promise<string> =>
  buildSite(origins, {
    configFile: false,
    root: import.meta.dirname,
    envPrefix: "OVELA_",
    plugins: [tailwindcss()],
    build: { target: "es2022", modulePreload: { polyfill: false } },
  });

/**
 * One road for the test file: the page built once, the service reset and a
 * fresh browser context before each test.
 */
export function useManagedCardsRoad(): { road: () => BrowserRoad; context: () => BrowserContext } {
  let road: BrowserRoad;
  let context: BrowserContext | undefined;
  beforeAll(async () => {
    road = await startBrowserRoad(buildManagedCardsPage);
  });
  afterAll(async () => {
    await road?.close();
  });
  beforeEach(async () => {
    await road.control.reset();
    await context?.close();
    context = await road.browser.newContext({ viewport: { width: 1000, height: 900 } });
  });
  return { road: () => road, context: () => context! };
}

/** A new page of the cards page, signed in as `email`, with the cards mounted. */
export async function openManagedCards(
  road: BrowserRoad,
  context: BrowserContext,
  email: string,
): Promise<Page> {
  const page = await context.newPage();
  page.setDefaultTimeout(10000);
  await page.goto(`${road.site.origin}/`);
  await page.waitForSelector("body[data-ready='1']", { state: "attached" });
  await page.evaluate(
    async ({ app, email }) => {
      await window.managedCards.signIn(app, email);
      window.managedCards.mount();
    },
    { app: road.service.origins.app, email },
  );
  return page;
}
