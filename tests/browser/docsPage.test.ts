// The Documents screen and the document page in Chromium on the web build
// against the local service: saving with its refusals and conflicts,
// another member's saves arriving live, rights, the side panels and zoom,
// the tree and the collection, new-doc and move dialogs.

import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import type { BrowserContext, Page } from "playwright-core";
import { appendDocVersion } from "../service/engine/docContent";
import { FRONT_PAGE, signIn, startFrameSite, type FrameSite } from "./frame/framePage";

let site: FrameSite;
const contexts: BrowserContext[] = [];

beforeAll(async () => {
  site = await startFrameSite();
});

afterAll(async () => {
  await site?.close();
});

beforeEach(async () => {
  await site.control.reset();
  for (const c of contexts.splice(0)) await c.close();
});

async function open(
  path: string,
  { email = "alice@northwind.test", width = 1280 }: { email?: string; width?: number } = {},
): Promise<Page> {
  const context = await site.browser.newContext({ viewport: { width, height: 800 } });
  contexts.push(context);
  const page = await context.newPage();
  page.setDefaultTimeout(10000);
  await page.goto(`${site.origin}/login`);
  await signIn(site, page, email);
  await page.goto(`${site.origin}${path}`);
  await page.waitForSelector(FRONT_PAGE);
  return page;
}

// A 1 x 1 PNG.
const PNG =
  "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==";

const editor = (page: Page) => page.locator('[data-doc-column] [contenteditable="true"]');

async function openDoc(id: string, options?: { email?: string; width?: number }): Promise<Page> {
  const page = await open(`/dashboard/documents/${id}`, options);
  await editor(page).waitFor();
  return page;
}

async function typeAtEnd(page: Page, text: string): Promise<void> {
  await editor(page).click();
  await page.keyboard.press("Control+End");
  await page.keyboard.type(text);
}

/** Another member's save, as the engine records and streams it. */
function saveAs(doc: string, author: string, content: string): number {
  const svc = site.service;
  const room = svc.world.rooms.get(doc)!;
  const entry = appendDocVersion(svc.world, room, author, content);
  svc.emitEntry(room, entry);
  return entry.global_index;
}

const saves = (doc: string) =>
  site.control.requests({ method: "PUT", path: `/v1/spaces/northwind/docs/${doc}/content` });

const currentVersion = (doc: string) =>
  site.service.world.rooms.get(doc)!.kind.current_version as number;

describe("saving a document", () => {
  it("shows another member's save as a notice while dirty, then the conflict, and saves mine on the newest base", async () => {
    const page = await openDoc("doc-api-guidelines");
    await typeAtEnd(page, " Mine.");
    await page.getByRole("button", { name: "Save", exact: true }).waitFor();

    const theirs = saveAs("doc-api-guidelines", "nw-bruno", "# API guidelines\n\nTheirs.");
    await page.getByText("Bruno").filter({ hasText: "saved v2" }).first().waitFor();
    await page
      .getByText("saved v2. Your unsaved edits are based on an older version.")
      .first()
      .waitFor();

    await page.getByRole("button", { name: "Save", exact: true }).click();
    await page
      .getByText(
        "Someone saved a newer version while you were editing. Your edits aren't saved yet.",
      )
      .waitFor();
    await page.getByRole("button", { name: "Save mine anyway" }).click();
    await expect.poll(() => currentVersion("doc-api-guidelines")).toBeGreaterThan(theirs);
    const sent = await saves("doc-api-guidelines");
    expect(sent.map((r) => r.status)).toEqual([409, 200]);
    expect((sent[1]!.body as { base_version: number }).base_version).toBe(theirs);
    expect((sent[1]!.body as { content: string }).content).toContain("Mine.");
    await expect
      .poll(() => page.getByRole("button", { name: "Save", exact: true }).count())
      .toBe(0);
  });

  it("reads the newest version first when the refusal names none, and saves on it", async () => {
    const page = await openDoc("doc-api-guidelines");
    await typeAtEnd(page, " Mine.");
    const theirs = saveAs("doc-api-guidelines", "nw-bruno", "# Theirs");
    await site.control.script({
      method: "PUT",
      path: "/v1/spaces/northwind/docs/doc-api-guidelines/content",
      status: 409,
      body: { error: { code: "version_conflict", message: "stale" } },
    });
    await page.getByRole("button", { name: "Save", exact: true }).click();
    await page.getByRole("button", { name: "Save mine anyway" }).click();
    await expect.poll(async () => (await saves("doc-api-guidelines")).length).toBe(2);
    const [, second] = await saves("doc-api-guidelines");
    expect(second!.status).toBe(200);
    expect((second!.body as { base_version: number }).base_version).toBe(theirs);
  });

  it("follows another member's save at once while clean, and ignores the echo of my own", async () => {
    const page = await openDoc("doc-api-guidelines");
    saveAs("doc-api-guidelines", "nw-bruno", "# API guidelines\n\nUpdated by Bruno.");
    await page.locator("[data-doc-column]").getByText("Updated by Bruno.").waitFor();

    await typeAtEnd(page, " Mine.");
    await page.getByRole("button", { name: "Save", exact: true }).click();
    await expect
      .poll(() => page.getByRole("button", { name: "Save", exact: true }).count())
      .toBe(0);
    expect(await page.getByText("Your unsaved edits are based on an older version.").count()).toBe(
      0,
    );
    expect(await editor(page).textContent()).toContain("Mine.");
  });

  it("refuses an empty save and sends nothing; Ctrl+S with nothing dirty does nothing", async () => {
    const page = await openDoc("doc-scratchpad");
    await page.keyboard.press("Control+s");
    await editor(page).click();
    await page.keyboard.press("Control+s");
    await page.keyboard.press("Control+a");
    await page.keyboard.press("Delete");
    await page.getByRole("button", { name: "Save", exact: true }).click();
    await page.getByText("Write something before saving.").waitFor();
    expect(await saves("doc-scratchpad")).toEqual([]);
  });

  it.each([
    [
      "still uploading",
      { path: "/v1/spaces/northwind/rooms/doc-scratchpad/uploads/*/complete", delayMs: 3000 },
      "Wait for the images to finish uploading, then save.",
    ],
    [
      "that failed to upload",
      { path: "/v1/spaces/northwind/rooms/doc-scratchpad/uploads", status: 500, body: {} },
      "An image failed to upload. Retry or remove it, then save.",
    ],
  ])("refuses to save with an image %s", async (_state, script, refusal) => {
    const page = await openDoc("doc-scratchpad");
    await typeAtEnd(page, " More.");
    await site.control.script({ method: "POST", ...script });
    await page.getByTestId("doc-image-input").setInputFiles({
      name: "shot.png",
      mimeType: "image/png",
      buffer: Buffer.from(PNG, "base64"),
    });
    await page.getByRole("button", { name: "Save", exact: true }).click();
    await page.getByText(refusal).waitFor();
    expect(await saves("doc-scratchpad")).toEqual([]);
  });

  it("approving sets the approved version, and a later save shows Changed since approval", async () => {
    const page = await openDoc("doc-scratchpad");
    await page.getByRole("combobox", { name: "Status" }).selectOption("approved");
    await expect
      .poll(() => site.service.world.rooms.get("doc-scratchpad")!.kind.approved_version)
      .toBe(currentVersion("doc-scratchpad"));
    expect(await page.getByText("Changed since approval").count()).toBe(0);
    await typeAtEnd(page, " More.");
    await page.keyboard.press("Control+s");
    await page.getByText("Changed since approval").first().waitFor();
  });
});

describe("rights on the page", () => {
  it("gives a readonly member the read-only view and its line", async () => {
    const page = await open("/dashboard/documents/doc-expenses", { email: "chen@northwind.test" });
    await page.getByText("You can read and comment on this doc, but not edit it.").waitFor();
    await page.getByRole("heading", { name: "Expenses" }).first().waitFor();
    expect(await editor(page).count()).toBe(0);
    expect(await page.getByRole("textbox", { name: "Doc title" }).count()).toBe(0);
  });

  it("opens read-only when the room read fails, and Try again turns editing on", async () => {
    await site.control.script({
      method: "GET",
      path: "/v1/spaces/northwind/rooms/doc-api-guidelines",
      status: 500,
    });
    const page = await open("/dashboard/documents/doc-api-guidelines");
    await page.getByText("Editing is off: your access to this doc couldn't be checked.").waitFor();
    expect(await editor(page).count()).toBe(0);
    expect(await page.getByText("You're not in this doc yet.").count()).toBe(0);
    await page.getByRole("button", { name: "More" }).click();
    expect(await page.getByRole("menuitem", { name: "Delete doc" }).count()).toBe(0);
    await page.keyboard.press("Escape");
    await page.getByRole("button", { name: "Try again" }).click();
    await editor(page).waitFor();
    await page.getByRole("textbox", { name: "Doc title" }).waitFor();
  });

  it("shows … in the breadcrumb for a parent the member cannot open", async () => {
    const page = await open("/dashboard/documents/doc-salary-bands", {
      email: "chen@northwind.test",
    });
    const crumbs = page.getByRole("navigation", { name: "Breadcrumb" });
    await crumbs.getByLabel("Pages you can't open").waitFor();
    expect(await crumbs.textContent()).toMatch(/Docs.*Handbook.*….*Salary bands/);
  });
});

describe("the side panels", () => {
  it.each([
    [1280, 1],
    [1279, 0],
  ])("at %s px the discussion starts open (%s)", async (width, shown) => {
    const page = await openDoc("doc-onboarding", { width });
    await page.waitForTimeout(300);
    expect(await page.getByRole("complementary", { name: "Discussion" }).count()).toBe(shown);
  });

  it("shows my comment at once as pending and swaps in the stream's copy", async () => {
    await site.control.script({
      method: "POST",
      path: "/v1/spaces/northwind/rooms/doc-onboarding/messages",
      delayMs: 800,
    });
    const page = await openDoc("doc-onboarding");
    const panel = page.getByRole("complementary", { name: "Discussion" });
    await panel.getByText("Meeting the agents could link to their pages.").waitFor();
    await panel.getByRole("textbox").fill("Looks good to me");
    await page.keyboard.press("Enter");
    await panel.locator("[data-pending]").filter({ hasText: "Looks good to me" }).waitFor();
    await expect.poll(() => panel.locator("[data-pending]").count(), { timeout: 5000 }).toBe(0);
    expect(await panel.getByText("Looks good to me").count()).toBe(1);
  });

  it("leaves the doc zoom alone for Ctrl and + in the composer, and zooms from the page", async () => {
    const page = await openDoc("doc-onboarding");
    const zoomOf = () =>
      page
        .locator("[data-doc-column]")
        .evaluate((el) => getComputedStyle(el).getPropertyValue("--doc-zoom"));
    const before = await zoomOf();
    await page.getByRole("complementary", { name: "Discussion" }).getByRole("textbox").click();
    await page.keyboard.press("Control+=");
    expect(await zoomOf()).toBe(before);
    await page
      .locator("body")
      .evaluate(() => (document.activeElement as HTMLElement | null)?.blur());
    await page.keyboard.press("Control+=");
    await expect.poll(zoomOf).not.toBe(before);
    expect(await page.evaluate(() => localStorage.getItem("ovela_doc_zoom"))).toBe("1.1");
  });

  it("shows the phone toolbar only while editing, at its normal size whatever the zoom", async () => {
    const page = await openDoc("doc-onboarding", { width: 390 });
    const toolbar = page.locator('[data-doc-toolbar="phone"]');
    expect(await toolbar.count()).toBe(0);
    await editor(page).click();
    await toolbar.getByRole("toolbar", { name: "Formatting" }).waitFor();
    // The column is drawn zoomed; the toolbar inside it at the page's own size.
    const [column, bar] = await toolbar.evaluate((el) => [
      el.closest<HTMLElement>("[data-doc-column]")!.currentCSSZoom,
      el.currentCSSZoom,
    ]);
    expect(column).toBeLessThan(1);
    expect(bar).toBeCloseTo(1, 4);
    await page.locator("body").evaluate(() => (document.activeElement as HTMLElement).blur());
    await toolbar.waitFor({ state: "detached" });
  });

  it("opens a Work card of the discussion as the Work steps panel, and Discussion goes back", async () => {
    const page = await openDoc("doc-onboarding");
    const panel = page.getByRole("complementary", { name: "Discussion" });
    await panel.locator('[data-work-card="work-release-0-2"]').first().click();
    const steps = page.getByRole("complementary", { name: "Work steps" });
    await steps.waitFor();
    await steps.getByRole("button", { name: "Discussion" }).click();
    await panel.waitFor();
  });

  it("views an older version read-only, restores it as a new version, and returns to the latest", async () => {
    const page = await openDoc("doc-onboarding");
    await page.getByRole("button", { name: "History", exact: true }).first().click();
    const history = page.getByRole("list", { name: "Versions" });
    await history.locator('[data-version="4"]').click();
    await page.getByText("Viewing v4 by").waitFor();
    expect(await editor(page).count()).toBe(0);
    await page.getByRole("button", { name: "Restore as new version" }).click();
    await history.locator('[data-version="6"]').waitFor();
    expect(await page.getByText("Viewing v4 by").count()).toBe(0);
    const [restore] = await saves("doc-onboarding");
    expect((restore!.body as { content: string }).content).toContain("Draft 4.");

    await history.locator('[data-version="5"]').click();
    await page.getByText("Viewing v5 by").waitFor();
    await history.locator('[data-version="6"]').click();
    await expect.poll(() => page.getByText("Viewing v5 by").count()).toBe(0);
    await editor(page).waitFor();
  });

  it("lists where the page is mentioned and opens the channel at the message", async () => {
    const page = await openDoc("doc-onboarding");
    const mentions = page.getByRole("region", { name: "Mentioned in" });
    await mentions.getByRole("button", { name: "Mentioned in 1 conversation, 1 task" }).click();
    await mentions.getByRole("button", { name: /#general/ }).click();
    await page.waitForFunction(() => location.pathname === "/dashboard/rooms/general");
  });

  it("pages the history back with Load older versions", async () => {
    const page = await openDoc("doc-code-review");
    await page.getByRole("button", { name: "History", exact: true }).first().click();
    const versions = page.getByRole("list", { name: "Versions" }).getByRole("listitem");
    await expect.poll(() => versions.count()).toBe(20);
    await page.getByRole("button", { name: "Load older versions" }).click();
    await expect.poll(() => versions.count()).toBe(40);
    await page.getByRole("button", { name: "Load older versions" }).click();
    await expect.poll(() => versions.count()).toBe(45);
    expect(await page.getByRole("button", { name: "Load older versions" }).count()).toBe(0);
  });
});

const treeNode = (page: Page, id: string) => page.locator(`[data-tree-node="${id}"]`);

describe("the Documents screen", () => {
  it("opens the document's collection and every ancestor in the tree", async () => {
    const page = await openDoc("doc-equipment");
    await page.getByRole("button", { name: "Show collections" }).click();
    for (const id of ["doc-onboarding", "doc-remote-work", "doc-equipment"])
      await treeNode(page, id).waitFor();
    expect(await treeNode(page, "doc-equipment").getAttribute("style")).toContain(
      "padding-left: 32px",
    );
    expect(await treeNode(page, "doc-api-guidelines").count()).toBe(0);
  });

  it("gives a new collection the highest position plus one", async () => {
    const page = await open("/dashboard/documents");
    await page.getByRole("button", { name: "New collection" }).click();
    await page.getByLabel("Name").fill("Design");
    await page.getByRole("button", { name: "Create" }).click();
    await page.getByRole("button", { name: "Design" }).waitFor();
    const [post] = await site.control.requests({
      method: "POST",
      path: "/v1/spaces/northwind/doc-collections",
    });
    expect(post!.body).toEqual({ name: "Design", position: 4 });
  });

  it("does not offer to delete a collection that still holds docs", async () => {
    const page = await open("/dashboard/documents");
    const group = page.locator('[data-tree-group="col-product"]');
    await group.hover();
    await group.getByRole("button", { name: "Product actions" }).click();
    await page.getByRole("menuitem", { name: "Delete collection" }).click();
    const dialog = page.getByRole("dialog", { name: "Delete “Product”?" });
    await dialog.getByText(/^It has 3 docs\. Move them/).waitFor();
    expect(await dialog.getByRole("button", { name: "Delete collection" }).isDisabled()).toBe(true);
  });

  it("files nothing for a top-level Unfiled doc and opens it", async () => {
    const page = await open("/dashboard/documents");
    await page.getByRole("button", { name: "New doc", exact: true }).click();
    const dialog = page.getByRole("dialog", { name: "New doc" });
    await dialog.getByLabel("Title").fill("Loose page");
    await dialog.getByLabel("Collection").selectOption({ label: "Unfiled" });
    await dialog.getByRole("button", { name: "Create" }).click();
    await page.waitForFunction(() => location.pathname.startsWith("/dashboard/documents/doc-"));
    expect(
      await site.control.requests({ method: "PATCH", path: "/v1/spaces/northwind/documents/*" }),
    ).toEqual([]);
  });

  it("moves a document with its pages into another collection", async () => {
    const page = await openDoc("doc-onboarding");
    await page.getByRole("button", { name: "More" }).click();
    await page.getByRole("menuitem", { name: "Move…" }).click();
    const dialog = page.getByRole("dialog", { name: "Move “Onboarding”" });
    await dialog.getByLabel("Collection").selectOption({ label: "Engineering" });
    await dialog.getByText("Its 2 pages move with it.").waitFor();
    await dialog.getByRole("button", { name: "Move" }).click();
    await expect.poll(() => dialog.count()).toBe(0);
    const kinds = ["doc-onboarding", "doc-remote-work", "doc-equipment"].map(
      (id) => site.service.world.rooms.get(id)!.kind.collection_id,
    );
    expect(kinds).toEqual(["col-engineering", "col-engineering", "col-engineering"]);
  });

  it("renumbers siblings at 1024 and 1025 after the document, and one failed write toasts 1 page", async () => {
    const rooms = site.service.world.rooms;
    rooms.get("doc-expenses")!.kind.position = 1025;
    rooms.get("doc-salaries")!.kind.position = 4096;
    await site.control.script({
      method: "PATCH",
      path: "/v1/spaces/northwind/documents/doc-expenses",
      status: 500,
    });
    const page = await openDoc("doc-scratchpad");
    await page.getByRole("button", { name: "More" }).click();
    await page.getByRole("menuitem", { name: "Move…" }).click();
    const dialog = page.getByRole("dialog", { name: "Move “Scratchpad”" });
    await dialog.getByLabel("Collection").selectOption({ label: "Handbook" });
    await dialog.getByLabel("Order").selectOption({ label: "After Onboarding" });
    await dialog.getByRole("button", { name: "Move" }).click();
    await page
      .getByText(
        "Moved, but 1 page beside it couldn't be reordered, so the order may differ from what you chose.",
      )
      .waitFor();
    const writes = await site.control.requests({
      method: "PATCH",
      path: "/v1/spaces/northwind/documents/*",
    });
    expect(writes.map((w) => [w.path.split("/").at(-1), w.body])).toEqual([
      ["doc-scratchpad", { collection_id: "col-handbook", parent_id: "", position: 2048 }],
      ["doc-expenses", { position: 3072 }],
    ]);
  });

  it("lists the room list's docs when the index fails", async () => {
    await site.control.script({
      method: "GET",
      path: "/v1/spaces/northwind/documents",
      status: 500,
      times: 20,
    });
    const page = await open("/dashboard/documents");
    const recent = page.getByRole("region", { name: "Recently updated" });
    await recent.getByText("Launch plan").waitFor();
    expect(await page.getByRole("navigation", { name: "Documents" }).count()).toBe(0);
  });
});

describe("from the Inbox", () => {
  it.each([
    ["bruno@northwind.test", /asked for your review: Pricing plan/, "doc-pricing"],
    ["alice@northwind.test", /Roadmap for the summer, discussion/, "doc-roadmap"],
  ])("%s opens the row %s on the document page", async (email, row, doc) => {
    const page = await open("/dashboard", { email });
    await page.locator('[data-tour="inbox"]').first().click();
    const inbox = page.getByRole("dialog", { name: "Inbox" });
    await inbox.getByRole("button", { name: row }).first().click();
    await page.waitForFunction((doc) => location.pathname === `/dashboard/documents/${doc}`, doc);
    await page.locator('section[data-page="Docs"] [data-doc-column]').waitFor();
    await page.locator(`[data-doc-page="${doc}"]`).waitFor();
  });
});
