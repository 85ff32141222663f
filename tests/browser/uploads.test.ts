// Attachments in a real browser against the local object store: photos are
// downscaled before they leave the page, the object store gets exactly the
// signed headers and never the engine's token, and an abort at any step
// leaves no completed upload.

import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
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
});

afterAll(async () => {
  await road?.close();
});

beforeEach(async () => {
  await control.reset();
  member = await control.signIn();
  await page.evaluate((m) => {
    window.ovela.EngineClient.configure(
      { token: m.token, refreshToken: m.refreshToken, space: m.space },
      {},
    );
  }, member);
});

describe("uploads against the object store", () => {
  it("sends a 4000 x 3000 JPEG as 2048 x 1536 with exactly the signed headers", async () => {
    const mark = await control.mark();
    const result = await page.evaluate(async (space) => {
      const canvas = new OffscreenCanvas(4000, 3000);
      const ctx = canvas.getContext("2d")!;
      ctx.fillStyle = "#3a6";
      ctx.fillRect(0, 0, 4000, 3000);
      ctx.fillStyle = "#c24";
      ctx.fillRect(500, 500, 1000, 1000);
      const blob = await canvas.convertToBlob({ type: "image/jpeg", quality: 0.9 });
      const file = new File([blob], "photo.jpeg", { type: "image/jpeg" });
      const stages: string[] = [];
      const ref = await window.ovela.uploadAttachment(space, "engineering", file, undefined, (s) =>
        stages.push(s),
      );
      const url = await window.ovela.getUploadUrl(space, "engineering", ref.upload_id);
      const bitmap = await createImageBitmap(await (await fetch(url)).blob());
      return { ref, stages, width: bitmap.width, height: bitmap.height };
    }, member.space);
    expect(result).toMatchObject({
      ref: { name: "photo.jpg", mime_type: "image/jpeg" },
      stages: ["creating", "sending", "completing", "done"],
      width: 2048,
      height: 1536,
    });
    const puts = await control.requests({ origin: "store", method: "PUT", since: mark });
    expect(puts).toHaveLength(1);
    expect(puts[0]!.headers["content-type"]).toBe("image/jpeg");
    expect(puts[0]!.headers.authorization).toBeUndefined();
    const [upload] = await control.uploads();
    expect(upload).toMatchObject({ complete: true, size: result.ref.size });
  });

  it("keeps a small PNG as it came and names a pasted one after its type", async () => {
    const result = await page.evaluate(async (space) => {
      const canvas = new OffscreenCanvas(1000, 800);
      canvas.getContext("2d")!.fillRect(0, 0, 10, 10);
      const blob = await canvas.convertToBlob({ type: "image/png" });
      const named = new File([blob], "chart.png", { type: "image/png" });
      const pasted = new File([blob], "", { type: "image/png" });
      const kept = await window.ovela.downscaleImage(named);
      const ref = await window.ovela.uploadAttachment(space, "engineering", pasted);
      return { same: kept === named, name: ref.name, size: ref.size, original: blob.size };
    }, member.space);
    expect(result).toEqual({
      same: true,
      name: "image.png",
      size: result.original,
      original: result.original,
    });
  });

  it.each(["creating", "sending", "completing"])(
    "an abort as %s starts leaves no completed upload",
    async (at) => {
      const outcome = await page.evaluate(
        async ({ space, at }) => {
          const controller = new AbortController();
          const file = new File(["hello"], "notes.md", { type: "" });
          try {
            await window.ovela.uploadAttachment(
              space,
              "engineering",
              file,
              controller.signal,
              (s) => {
                if (s === at) controller.abort();
              },
            );
            return "uploaded";
          } catch (error) {
            return (error as Error).name;
          }
        },
        { space: member.space, at },
      );
      expect(outcome).toBe("AbortError");
      expect((await control.uploads()).filter((u) => u.complete)).toEqual([]);
    },
  );

  it.each([
    [
      "page.html",
      "text/html",
      100,
      "This file type can't be attached. Images, PDFs and text files work.",
    ],
    ["big.pdf", "application/pdf", 12 * 1024 * 1024, "Files can be up to 10 MB"],
    ["NOTES.MD", "application/octet-stream", 100, null],
  ])("%s is judged before any upload starts", async (name, type, size, expected) => {
    const verdict = await page.evaluate(
      ({ name, type, size }) =>
        window.ovela.checkAttachment(new File([new Uint8Array(size)], name, { type })),
      { name, type, size },
    );
    expect(verdict).toBe(expected);
  });
});
