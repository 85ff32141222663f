// The room screen in Chromium on the web build against the local service:
// reading back through a long room, staying at the bottom, coming back to
// where the member left, the "New messages" divider and its jump bar, a
// shrinking pane, and a message sent from the composer.

import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import type { BrowserContext, Page } from "playwright-core";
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
  context = await site.browser.newContext({ viewport: { width: 1280, height: 800 } });
});

const TIMELINE = "[data-tab-pane]:not([inert]) [data-timeline]";

async function signedIn(email = "alice@northwind.test"): Promise<Page> {
  const page = await context.newPage();
  page.setDefaultTimeout(15000);
  await page.goto(`${site.origin}/login`);
  await signIn(site, page, email);
  return page;
}

async function openRoom(page: Page, room: string): Promise<void> {
  await page.goto(`${site.origin}/dashboard/rooms/${room}`);
  await page.waitForSelector(`${TIMELINE} [data-message-row]`);
}

/** Alice has read the room up to its newest entry. */
async function readToEnd(room: string): Promise<void> {
  const login = await fetch(`${site.service.origins.app}/api/auth/login`, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({ email: "alice@northwind.test", password: "ovela-demo" }),
  });
  const token = (await login.json()).membership.ovela_token as string;
  const engine = site.service.origins.engine;
  const page1 = await fetch(`${engine}/v1/spaces/northwind/rooms/${room}/messages?limit=1`, {
    headers: { Authorization: `Bearer ${token}` },
  });
  const newest = (await page1.json()).entries.at(-1).global_index as number;
  await fetch(`${engine}/v1/spaces/northwind/rooms/${room}/offset`, {
    method: "POST",
    headers: { Authorization: `Bearer ${token}`, "Content-Type": "application/json" },
    body: JSON.stringify({ index: newest }),
  });
}

/** The top row in view: its index and its distance from the timeline's top. */
function topRow(page: Page) {
  return page.evaluate((sel) => {
    const box = document.querySelector(sel)!;
    const top = box.getBoundingClientRect().top;
    const rows = [...box.querySelectorAll<HTMLElement>("[data-message-row]")];
    const row = rows.find((r) => r.getBoundingClientRect().bottom > top + 1)!;
    return { index: Number(row.dataset.messageRow), offset: row.getBoundingClientRect().top - top };
  }, TIMELINE);
}

const distanceFromBottom = (page: Page) =>
  page.evaluate((sel) => {
    const el = document.querySelector(sel)!;
    return el.scrollHeight - el.scrollTop - el.clientHeight;
  }, TIMELINE);

const rowCount = (page: Page, text: string) =>
  page.locator(`${TIMELINE} [data-message-row]`, { hasText: text }).count();

/** Scrolls the timeline by wheel turns, as the member does. */
async function wheel(page: Page, dy: number): Promise<void> {
  const box = (await page.locator(TIMELINE).boundingBox())!;
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await page.mouse.wheel(0, dy);
}

const pathOf = (page: Page) => page.evaluate(() => location.pathname + location.search);

const scrollTop = (page: Page) =>
  page.evaluate((sel) => document.querySelector(sel)!.scrollTop, TIMELINE);

describe("reading a long room", () => {
  it("wheeling to the top loads 20 older entries and the top row stays where it was", async () => {
    await site.control.fillRoom("engineering", 10_000);
    const page = await signedIn();
    await openRoom(page, "engineering");
    await expect.poll(() => distanceFromBottom(page)).toBeLessThan(2);
    const before = await site.control.mark();
    // Code scrolling never loads a page.
    await page.evaluate((sel) => (document.querySelector(sel)!.scrollTop = 0), TIMELINE);
    await page.waitForTimeout(600);
    const olderPages = {
      method: "GET",
      origin: "engine" as const,
      path: "/v1/spaces/northwind/rooms/engineering/messages*",
    };
    expect((await site.control.requests(olderPages)).filter((r) => r.seq > before)).toHaveLength(0);

    await page.evaluate((sel) => (document.querySelector(sel)!.scrollTop = 300), TIMELINE);
    await page.waitForTimeout(100);
    await site.control.script({ ...olderPages, delayMs: 800 });
    await wheel(page, -400);
    await page.waitForSelector("text=Loading older messages...");
    const top = await topRow(page);
    await page.waitForSelector("text=Loading older messages...", { state: "detached" });
    await page.waitForTimeout(200);
    const after = await page.evaluate(
      ({ sel, index }) => {
        const box = document.querySelector(sel)!;
        const row = box.querySelector(`[data-message-row="${index}"]`)!;
        return row.getBoundingClientRect().top - box.getBoundingClientRect().top;
      },
      { sel: TIMELINE, index: top.index },
    );
    expect(after).toBeCloseTo(top.offset, 0);
    const pages = (await site.control.requests(olderPages)).filter((r) => r.seq > before);
    expect(pages).toHaveLength(1);
    expect(pages[0]!.query.limit).toBe("20");
    expect(Number(pages[0]!.query.before_index)).toBe(top.index);
  });

  it("keeps the bottom for a live entry, and stays put 100 px above it", async () => {
    const page = await signedIn();
    await openRoom(page, "engineering");
    await expect.poll(() => distanceFromBottom(page)).toBeLessThan(2);
    await site.control.post({ room: "engineering", sender: "nw-bruno", text: "live one" });
    await expect.poll(() => rowCount(page, "live one")).toBe(1);
    await expect.poll(() => distanceFromBottom(page)).toBeLessThan(2);

    await wheel(page, -100);
    await page.waitForTimeout(300);
    const held = await scrollTop(page);
    expect(await distanceFromBottom(page)).toBeGreaterThan(80);
    await site.control.post({ room: "engineering", sender: "nw-bruno", text: "live two" });
    await expect.poll(() => rowCount(page, "live two")).toBe(1);
    await page.waitForTimeout(300);
    expect(await scrollTop(page)).toBe(held);
  });

  it("comes back to the row and offset the member left", async () => {
    await readToEnd("engineering");
    await readToEnd("general");
    const page = await signedIn();
    await openRoom(page, "engineering");
    await expect.poll(() => distanceFromBottom(page)).toBeLessThan(2);
    await wheel(page, -700);
    await page.waitForTimeout(500);
    const left = await topRow(page);
    await page
      .locator('nav a[href="/dashboard/rooms/general"], a[href="/dashboard/rooms/general"]')
      .first()
      .click();
    await page.waitForSelector('[data-room="general"] [data-message-row]');
    await page.locator('a[href="/dashboard/rooms/engineering"]').first().click();
    await page.waitForSelector('[data-room="engineering"] [data-message-row]');
    await page.waitForTimeout(300);
    const back = await topRow(page);
    expect(back.index).toBe(left.index);
    expect(back.offset).toBeCloseTo(left.offset, 0);
  });

  it("keeps the last line in view when the pane shrinks", async () => {
    const page = await signedIn();
    await openRoom(page, "engineering");
    await expect.poll(() => distanceFromBottom(page)).toBeLessThan(2);
    await page.setViewportSize({ width: 1280, height: 520 });
    await expect.poll(() => distanceFromBottom(page)).toBeLessThan(2);
  });
});

describe("unread messages", () => {
  const dividerRow = (page: Page) =>
    page.evaluate((sel) => {
      const divider = document.querySelector(
        `${sel} [role="separator"][aria-label="New messages"]`,
      );
      const row = divider?.parentElement?.querySelector<HTMLElement>("[data-message-row]");
      return row ? Number(row.dataset.messageRow) : null;
    }, TIMELINE);

  it("puts the divider above the fifth newest message of others, across an index gap", async () => {
    await readToEnd("random");
    const posted: number[] = [];
    for (const n of [1, 2, 3])
      posted.push(
        (await site.control.post({ room: "random", sender: "nw-bruno", text: `u${n}` }))
          .global_index,
      );
    await site.control.post({
      room: "random",
      system: { kind: "member_joined", agent_id: "nw-quill" },
    });
    await site.control.post({ room: "random", sender: "nw-alice", text: "mine" });
    for (const n of [4, 5])
      posted.push(
        (await site.control.post({ room: "random", sender: "nw-chen", text: `u${n}` }))
          .global_index,
      );
    const page = await signedIn();
    await openRoom(page, "random");
    await expect.poll(() => dividerRow(page)).toBe(posted[0]);
  });

  it("offers a jump that loads around an unloaded start", async () => {
    await readToEnd("random");
    let first = -1;
    for (let n = 0; n < 45; n++) {
      const { global_index } = await site.control.post({
        room: "random",
        sender: "nw-bruno",
        text: `many ${n}`,
      });
      if (n === 0) first = global_index;
    }
    const page = await signedIn();
    await openRoom(page, "random");
    const bar = page.locator("[data-unread-jump]");
    await expect.poll(() => bar.textContent()).toContain("45 new messages");
    await bar.getByRole("button", { name: "45 new messages" }).click();
    await expect.poll(() => dividerRow(page)).toBe(first);
    await expect.poll(() => bar.count()).toBe(0);
  });
});

describe("sending", () => {
  it("Enter shows a pending row that ends as one row marked Sent", async () => {
    const page = await signedIn();
    await openRoom(page, "engineering");
    await site.control.script({
      origin: "engine",
      method: "POST",
      path: "/v1/spaces/northwind/rooms/engineering/messages",
      delayMs: 600,
    });
    const box = page.getByRole("textbox", { name: "Message #engineering" });
    await box.fill("hello from the composer");
    await box.press("Enter");
    await expect.poll(() => box.inputValue()).toBe("");
    const row = page.locator(`${TIMELINE} [data-message-row]`, {
      hasText: "hello from the composer",
    });
    await row.locator('[role="status"], .animate-spin').first().waitFor();
    await row.locator('[aria-label="Sent"]').first().waitFor();
    expect(await rowCount(page, "hello from the composer")).toBe(1);
  });
});

describe("room roles", () => {
  it("lets a readonly member reply but not react", async () => {
    const page = await signedIn("priya@northwind.test");
    await openRoom(page, "design");
    const last = page.locator(`${TIMELINE} [data-message-row]:not([data-own])`).last();
    await last.hover();
    await last.getByRole("button", { name: "Reply", exact: true }).waitFor();
    expect(await last.getByRole("button", { name: "Add reaction" }).count()).toBe(0);

    await openRoom(page, "engineering");
    const other = page.locator(`${TIMELINE} [data-message-row]:not([data-own])`).last();
    await other.hover();
    await other.getByRole("button", { name: "Add reaction" }).waitFor();
  });
});

describe("quotes and router state", () => {
  it("opens an unloaded original from its quote, around it and highlighted", async () => {
    await site.control.post({
      room: "engineering",
      sender: "nw-bruno",
      text: "about that",
      reply_to: 2,
    });
    const page = await signedIn();
    await openRoom(page, "engineering");
    const quote = page.locator(`${TIMELINE} [data-reply-quote="2"]`);
    await quote.waitFor();
    expect(await quote.getAttribute("title")).toBe("Load the original message");
    expect(await quote.textContent()).toContain("Original message");
    await quote.click();
    await page.waitForSelector(`${TIMELINE} [data-message-row="2"]`);
    expect(await pathOf(page)).toBe("/dashboard/rooms/engineering");
    await expect
      .poll(() =>
        page.evaluate((sel) => {
          const box = document.querySelector(sel)!.getBoundingClientRect();
          const row = document
            .querySelector(`${sel} [data-message-row="2"]`)!
            .getBoundingClientRect();
          return row.bottom > box.top && row.top < box.bottom;
        }, TIMELINE),
      )
      .toBe(true);
  });

  it("takes a draft from the router state once", async () => {
    const page = await signedIn();
    await openRoom(page, "general");
    await page.evaluate(() => {
      history.pushState(
        { idx: 1, key: "d", usr: { draft: "from elsewhere" } },
        "",
        "/dashboard/rooms/design",
      );
      dispatchEvent(new PopStateEvent("popstate"));
    });
    const box = page.getByRole("textbox", { name: "Message #design" });
    await expect.poll(() => box.inputValue()).toBe("from elsewhere");
    // The state is cleared, so going back and forth does not bring it again.
    expect(await page.evaluate(() => history.state?.usr ?? null)).toBeNull();
  });
});
