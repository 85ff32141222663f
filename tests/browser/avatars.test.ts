// Avatars in a real browser against the local service: every avatar of one
// photo shares one request, and after a reload the photo comes from the
// encrypted cache without any.

import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import type { ServiceControl, SignIn } from "../service/controlClient";
import { openTestPage, startBrowserRoad, type BrowserRoad } from "./harness";

let road: BrowserRoad;
let control: ServiceControl;
let page: Page;
let member: SignIn;

beforeAll(async () => {
  road = await startBrowserRoad();
  control = road.control;
  page = await openTestPage(await road.browser.newContext(), road.site.origin);
  await control.reset();
  member = await control.signIn("chen@northwind.test");
});

afterAll(async () => {
  await road?.close();
});

/** The engine session and the member's cache, as the session store sets them up. */
async function signedInPage(m: SignIn, withCache = true): Promise<void> {
  await page.evaluate(
    ({ m, withCache }) => {
      window.ovela.EngineClient.configure(
        { token: m.token, refreshToken: m.refreshToken, space: m.space },
        {},
      );
      if (withCache) window.ovela.bindEncryptedCache(m.agentId, m.space);
    },
    { m, withCache },
  );
}

/** Waits until `count` photos are on screen and drawn. */
async function photosShown(count: number): Promise<void> {
  await page.waitForFunction((n) => {
    const shown = [
      ...document.querySelectorAll<HTMLImageElement>("#avatars img[data-avatar-photo]"),
    ];
    return shown.length === n && shown.every((img) => img.complete && img.naturalWidth > 0);
  }, count);
}

const photoRequests = async (since: number) =>
  (await control.requests({ origin: "engine", method: "GET", since })).filter((r) =>
    r.path.endsWith("/avatar"),
  );

describe("photos in the browser", () => {
  it("loads one photo for 200 avatars with one request, then from the cache after a reload", async () => {
    // The photo is saved before the cache is bound, so nothing of it is kept on this page.
    await signedInPage(member, false);
    const avatar = await page.evaluate(async (m) => {
      const canvas = new OffscreenCanvas(96, 96);
      const ctx = canvas.getContext("2d")!;
      ctx.fillStyle = "#2e6fb8";
      ctx.fillRect(0, 0, 96, 96);
      const photo = await canvas.convertToBlob({ type: "image/png" });
      const saved = await window.ovela.uploadAgentPhoto(m.space, m.agentId, true, photo);
      window.ovela.resetAgentPhotos();
      return saved;
    }, member);
    await signedInPage(member);

    const first = await control.mark();
    await page.evaluate(
      ({ m, avatar }) => window.ovela.mountAvatars(200, "Chen", m.agentId, avatar),
      { m: member, avatar },
    );
    await photosShown(200);
    const loads = await photoRequests(first);
    expect(loads.map((r) => [r.query.h, r.status])).toEqual([[avatar.hash, 200]]);

    await page.waitForFunction(
      async ({ space, hash }) =>
        (await window.ovela.readCacheRecord(space, `avatar:${hash}`)) !== null,
      { space: member.space, hash: avatar.hash },
    );
    await page.reload();
    await page.waitForSelector("body[data-ready='1']", { state: "attached" });
    await signedInPage(member);
    const second = await control.mark();
    await page.evaluate(
      ({ m, avatar }) => window.ovela.mountAvatars(200, "Chen", m.agentId, avatar),
      { m: member, avatar },
    );
    await photosShown(200);
    expect(await photoRequests(second)).toEqual([]);
  });
});
