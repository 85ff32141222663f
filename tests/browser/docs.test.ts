// The document editor and read-only view in Chromium on a production build
// with the real style sheet, over the local service: the editor loaded on
// demand, alignment, image uploads by drop and paste, copies between
// documents, the link form, the block menu, diagrams, and outside images
// never fetched.

import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import type { BrowserContext, Page } from "playwright-core";
import { startBrowserRoad, type BrowserRoad } from "./harness";
import { buildStyledPage } from "./styledPage";

let road: BrowserRoad;
let context: BrowserContext;

const DOC = "doc-onboarding";
const OTHER_DOC = "doc-api-guidelines";
const uploadsOf = (room: string) => `/v1/spaces/northwind/rooms/${room}/uploads`;

beforeAll(async () => {
  road = await startBrowserRoad((origins) => buildStyledPage("docs", origins));
});

afterAll(async () => {
  await road?.close();
});

beforeEach(async () => {
  await context?.close();
  await road.control.reset();
  context = await road.browser.newContext({ viewport: { width: 1280, height: 800 } });
});

async function openPage(): Promise<{ page: Page; scripts: string[]; images: string[] }> {
  const page = await context.newPage();
  page.setDefaultTimeout(15000);
  const scripts: string[] = [];
  const images: string[] = [];
  page.on("request", (req) => {
    if (req.resourceType() === "script") scripts.push(new URL(req.url()).pathname);
    if (req.resourceType() === "image") images.push(req.url());
  });
  await page.goto(`${road.site.origin}/`);
  await page.waitForSelector("body[data-ready='1']", { state: "attached" });
  await page.evaluate(
    ([app]) => window.docs.signIn(app!, "alice@northwind.test"),
    [road.service.origins.app],
  );
  return { page, scripts, images };
}

interface Spec {
  room: string | null;
  markdown: string;
  editable?: boolean;
}

async function mountEditors(page: Page, specs: Spec[]): Promise<void> {
  await page.evaluate((s) => window.docs.mountEditors(s), specs);
  await page.waitForFunction((n) => window.docs.ready(n - 1), specs.length);
}

const editorAt = (page: Page, index = 0) =>
  page.locator(`[data-editor-index="${index}"] .ProseMirror`);

/** Drops files made in the page (PNG from a canvas, or plain bytes) on the editor. */
async function dropFiles(page: Page, files: { name: string; type: string }[], index = 0) {
  const box = (await editorAt(page, index).boundingBox())!;
  await page.evaluate(
    async ({ files, index, x, y }) => {
      const canvas = document.createElement("canvas");
      canvas.width = 4;
      canvas.height = 3;
      canvas.getContext("2d")!.fillRect(0, 0, 4, 3);
      const png = await new Promise<Blob>((r) => canvas.toBlob((b) => r(b!), "image/png"));
      const dt = new DataTransfer();
      for (const f of files)
        dt.items.add(
          new File([f.type === "image/png" ? png : new Blob(["%PDF-1.4"])], f.name, {
            type: f.type,
          }),
        );
      const target = document.querySelector(`[data-editor-index="${index}"] .ProseMirror`)!;
      target.dispatchEvent(
        new DragEvent("drop", {
          dataTransfer: dt,
          clientX: x,
          clientY: y,
          bubbles: true,
          cancelable: true,
        }),
      );
    },
    { files, index, x: box.x + box.width - 4, y: box.y + 8 },
  );
}

const REF = /ovela-upload:\/\/up_[0-9a-f]{32}/g;

describe("the editor", () => {
  it("loads on demand and aligns a heading and top-level paragraphs, not list items", async () => {
    const { page, scripts } = await openPage();
    const before = scripts.length;
    await mountEditors(page, [
      { room: DOC, markdown: "# Title\n\n- item one\n- item two\n\nClosing words" },
    ]);
    expect(scripts.length).toBeGreaterThan(before);
    await page.evaluate(() => window.docs.selectAll(0));
    await page.getByRole("button", { name: "Center (⌘⇧E)" }).first().click();
    expect(await page.evaluate(() => window.docs.markdown(0))).toBe(
      [
        '<div align="center">',
        "",
        "# Title",
        "",
        "</div>",
        "",
        "- item one",
        "- item two",
        "",
        '<div align="center">',
        "",
        "Closing words",
        "",
        "</div>",
      ].join("\n"),
    );
  });

  it("refuses a PDF and turns two dropped PNGs into full-width references", async () => {
    const { page } = await openPage();
    await mountEditors(page, [{ room: DOC, markdown: "Photos:" }]);
    await dropFiles(page, [{ name: "brief.pdf", type: "application/pdf" }]);
    await expect
      .poll(() => page.getByRole("alert").first().textContent())
      .toContain("brief.pdf: Only PNG, JPEG, GIF and WebP images can be added to a doc");

    await road.control.script({
      method: "POST",
      path: `${uploadsOf(DOC)}/*/complete`,
      delayMs: 800,
      times: 2,
    });
    await dropFiles(page, [
      { name: "front.png", type: "image/png" },
      { name: "back.png", type: "image/png" },
    ]);
    await page.getByText("Uploading…").first().waitFor();
    expect(await page.evaluate(() => window.docs.uploadState(0))).toBe("uploading");
    // A pending image writes no Markdown.
    expect(await page.evaluate(() => window.docs.markdown(0))).toBe("Photos:");
    await expect.poll(() => page.evaluate(() => window.docs.uploadState(0))).toBe("idle");
    await expect
      .poll(async () => (await page.evaluate(() => window.docs.markdown(0))).match(REF)?.length)
      .toBe(2);
    const markdown = await page.evaluate(() => window.docs.markdown(0));
    expect(markdown).toMatch(/^Photos:!\[front\]\(ovela-upload:\/\/up_[0-9a-f]{32}\)!\[back\]/);
    expect(markdown).not.toContain("#w=");
  });

  it("offers Retry and Remove for a failed upload", async () => {
    const { page } = await openPage();
    await mountEditors(page, [{ room: DOC, markdown: "Text" }]);
    await road.control.script({ method: "POST", path: uploadsOf(DOC), status: 500, body: {} });
    await dropFiles(page, [{ name: "shot.png", type: "image/png" }]);
    await page.getByText(/^Upload failed/).waitFor();
    expect(await page.evaluate(() => window.docs.uploadState(0))).toBe("failed");
    await page.getByRole("button", { name: "Retry" }).click();
    await expect.poll(() => page.evaluate(() => window.docs.uploadState(0))).toBe("idle");
    expect(await page.evaluate(() => window.docs.markdown(0))).toMatch(REF);

    await road.control.script({ method: "POST", path: uploadsOf(DOC), status: 500, body: {} });
    await dropFiles(page, [{ name: "second.png", type: "image/png" }]);
    await page.getByRole("button", { name: "Remove" }).click();
    expect(await page.evaluate(() => window.docs.uploadState(0))).toBe("idle");
    expect((await page.evaluate(() => window.docs.markdown(0))).match(REF)).toHaveLength(1);
  });

  it("sends no complete call when the editor goes away mid-upload", async () => {
    const { page } = await openPage();
    await mountEditors(page, [{ room: DOC, markdown: "Text" }]);
    await road.control.script({ method: "POST", path: uploadsOf(DOC), delayMs: 600 });
    await dropFiles(page, [{ name: "shot.png", type: "image/png" }]);
    await page.getByText("Uploading…").waitFor();
    await page.evaluate(() => window.docs.unmount());
    await page.waitForTimeout(1200);
    const completes = await road.control.requests({ path: `${uploadsOf(DOC)}/*/complete` });
    expect(completes).toEqual([]);
  });
});

/** Copies the selection of one editor and pastes the clipboard's HTML into another, as the page would. */
async function copyAndPaste(page: Page, from: number, to: number): Promise<void> {
  await page.evaluate(
    ({ from, to }) => {
      const dt = new DataTransfer();
      const source = document.querySelector(`[data-editor-index="${from}"] .ProseMirror`)!;
      source.dispatchEvent(
        new ClipboardEvent("copy", { clipboardData: dt, bubbles: true, cancelable: true }),
      );
      const target = document.querySelector(`[data-editor-index="${to}"] .ProseMirror`)!;
      (target as HTMLElement).focus();
      target.dispatchEvent(
        new ClipboardEvent("paste", { clipboardData: dt, bubbles: true, cancelable: true }),
      );
    },
    { from, to },
  );
}

async function pasteHtml(page: Page, index: number, html: string): Promise<void> {
  await page.evaluate(
    ({ index, html }) => {
      const dt = new DataTransfer();
      dt.setData("text/html", html);
      const target = document.querySelector(`[data-editor-index="${index}"] .ProseMirror`)!;
      (target as HTMLElement).focus();
      target.dispatchEvent(
        new ClipboardEvent("paste", { clipboardData: dt, bubbles: true, cancelable: true }),
      );
    },
    { index, html },
  );
}

/** Uploads a PNG into a room through the engine and the store, as the client does; answers its id. */
async function seedUpload(page: Page, room: string): Promise<string> {
  return page.evaluate(
    async ({ engine, room }) => {
      const canvas = document.createElement("canvas");
      canvas.width = 2;
      canvas.height = 2;
      const png = await new Promise<Blob>((r) => canvas.toBlob((b) => r(b!), "image/png"));
      const { EngineClient } = window.docs.core;
      const token = EngineClient.getSession().token;
      const base = `${engine}/v1/spaces/northwind/rooms/${room}/uploads`;
      const headers = { Authorization: `Bearer ${token}`, "Content-Type": "application/json" };
      const created = await (
        await fetch(base, {
          method: "POST",
          headers,
          body: JSON.stringify({ name: "seed.png", mime_type: "image/png", size: png.size }),
        })
      ).json();
      await fetch(created.put_url, { method: "PUT", headers: created.put_headers, body: png });
      await fetch(`${base}/${created.upload.upload_id}/complete`, {
        method: "POST",
        headers,
        body: "{}",
      });
      return created.upload.upload_id as string;
    },
    { engine: road.service.origins.engine, room },
  );
}

describe("copying images between documents", () => {
  it("re-uploads into another document's room keeping the width, and keeps the reference in the same one", async () => {
    const { page } = await openPage();
    const id = await seedUpload(page, DOC);
    const source = `![Plan](ovela-upload://${id}#w=m)`;
    await mountEditors(page, [
      { room: DOC, markdown: source },
      { room: OTHER_DOC, markdown: "Target" },
      { room: DOC, markdown: "Same room" },
    ]);
    await road.control.clearRequests();
    await page.evaluate(() => window.docs.selectAll(0));
    await copyAndPaste(page, 0, 1);
    await expect
      .poll(() => page.evaluate(() => window.docs.markdown(1)))
      .toMatch(/ovela-upload:\/\/up_[0-9a-f]{32}#w=m/);
    const copied = await page.evaluate(() => window.docs.markdown(1));
    expect(copied).not.toContain(id);
    expect(
      await road.control.requests({ path: uploadsOf(OTHER_DOC), method: "POST" }),
    ).toHaveLength(1);

    await copyAndPaste(page, 0, 2);
    await expect.poll(() => page.evaluate(() => window.docs.markdown(2))).toContain(source);
    expect(await road.control.requests({ path: uploadsOf(DOC), method: "POST" })).toHaveLength(0);
  });

  it("copies nothing for pasted HTML naming another room when no copy was made here", async () => {
    const { page } = await openPage();
    const id = await seedUpload(page, DOC);
    await mountEditors(page, [{ room: OTHER_DOC, markdown: "Target" }]);
    await road.control.clearRequests();
    await pasteHtml(
      page,
      0,
      `<p><img src="ovela-upload://${id}#w=s" alt="Lure" data-ovela-room="northwind/${DOC}"></p>`,
    );
    await page.waitForTimeout(500);
    const log = await road.control.requests({});
    // Nothing was uploaded here, and no download address of the other room was asked for.
    expect(log.filter((r) => r.method === "POST")).toEqual([]);
    expect(log.filter((r) => r.path.includes(`/rooms/${DOC}/`))).toEqual([]);
    // The node stays as pasted; saving it would name the reference as not of this room.
    expect(await page.evaluate(() => window.docs.markdown(0))).toContain(
      `ovela-upload://${id}#w=s`,
    );
  });
});

const bubbleLink = (page: Page) =>
  page.locator("[data-bubble-toolbar]").getByRole("button", { name: "Link (⌘⇧U)" });

describe("links, the block menu and diagrams", () => {
  it("the link form prefixes bare hosts, keeps mail addresses and refuses scripts", async () => {
    const { page } = await openPage();
    await mountEditors(page, [{ room: DOC, markdown: "one two three" }]);
    const cases: [number, number, string, string | null][] = [
      [1, 4, "example.com/path", "[one](https://example.com/path)"],
      [5, 8, "mailto:team@northwind.test", "[two](mailto:team@northwind.test)"],
    ];
    for (const [from, to, address, expected] of cases) {
      await page.evaluate(([f, t]) => window.docs.select(0, f!, t!), [from, to]);
      await bubbleLink(page).click();
      await page.getByLabel("Link address").fill(address);
      await page.getByRole("button", { name: "Add", exact: true }).click();
      expect(await page.evaluate(() => window.docs.markdown(0))).toContain(expected);
    }
    await page.evaluate(() => window.docs.select(0, 9, 14));
    await bubbleLink(page).click();
    await page.getByLabel("Link address").fill("javascript:alert(1)");
    await page.getByRole("button", { name: "Add", exact: true }).click();
    await page.getByText("Use a web or email address").waitFor();
    expect(await page.evaluate(() => window.docs.markdown(0))).toContain(" three");
    await page.getByLabel("Link address").press("Escape");
    expect(await page.getByLabel("Link address").count()).toBe(0);
  });

  it('"/ta" offers Table alone, and Image only with an upload room', async () => {
    const { page } = await openPage();
    await mountEditors(page, [{ room: null, markdown: "Start" }]);
    await page.evaluate(() => window.docs.select(0, 6));
    await page.keyboard.type(" /");
    const options = page.getByRole("listbox", { name: "Blocks" }).getByRole("option");
    await expect.poll(() => options.count()).toBeGreaterThan(1);
    expect(await options.allTextContents()).not.toContain("Image");
    await page.keyboard.type("ta");
    await expect.poll(() => options.allTextContents()).toEqual(["Table"]);
    await page.keyboard.press("Escape");
    await expect.poll(() => options.count()).toBe(0);
    await page.keyboard.type(" /");
    await expect.poll(() => options.count()).toBeGreaterThan(1);
    await page.keyboard.type("ta");
    await page.keyboard.press("Enter");
    const markdown = await page.evaluate(() => window.docs.markdown(0));
    expect(markdown).toMatch(/^Start \/ta \n\n+\|/);
    expect(markdown.match(/\//g)).toHaveLength(1);
  });

  it("a diagram opens its code on click and folds it when the caret leaves", async () => {
    const { page } = await openPage();
    await mountEditors(page, [
      { room: DOC, markdown: "Intro\n\n```mermaid\nflowchart LR\n  A --> B\n```\n\nOutro" },
    ]);
    const source = page.locator(".doc-mermaid-source");
    expect(await source.isHidden()).toBe(true);
    await page.getByRole("button", { name: "Edit diagram" }).click();
    await expect.poll(() => source.isVisible()).toBe(true);
    await page.evaluate(() => window.docs.select(0, 2));
    await expect.poll(() => source.isHidden()).toBe(true);
  });
});

describe("the read-only view", () => {
  it("requests no image from outside addresses and shows uploads of the room", async () => {
    const { page, images } = await openPage();
    const id = await seedUpload(page, DOC);
    await page.evaluate(
      ([md, room]) => window.docs.mountReadOnly(md!, room!),
      [`![Remote](https://images.example.com/a.png)\n\n![Ours](ovela-upload://${id}#w=s)`, DOC],
    );
    await page.locator("img.doc-image-img").waitFor();
    expect(await page.locator("img").count()).toBe(1);
    expect(await page.locator(".doc-image-text").textContent()).toBe("[image: Remote]");
    expect(images.filter((u) => u.startsWith("https:"))).toEqual([]);
  });
});
