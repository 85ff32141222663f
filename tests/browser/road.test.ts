// One message's road between two people, in Chromium on the web build
// against the local service: Alice (A) and Bruno (B) signed in side by side.
// B sees A typing and then not; A's mention reaches B elsewhere as a count,
// the "(1)" title and one notification, and a burst of mentions as one
// notification and then one merged; B opens the room (divider, count gone,
// one offset) and A's tick turns "Read"; a reaction and a thread reply go
// back; while B's stream keeps failing B is told, and a message sent
// meanwhile shows once after the reconnect. Neither page logs an error.

import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import type { BrowserContext, ConsoleMessage, Page } from "playwright-core";
import { signIn, startFrameSite, type FrameSite } from "./frame/framePage";

let site: FrameSite;
const contexts: BrowserContext[] = [];

beforeAll(async () => {
  site = await startFrameSite();
});

afterAll(async () => {
  for (const c of contexts) await c.close();
  await site?.close();
});

beforeEach(async () => {
  await site.control.reset();
});

/** A wait for a state that comes on its own time (merged notifications wait 1.5 s). */
const poll = <T>(read: () => Promise<T> | T) => expect.poll(read, { timeout: 10000 });

const PANE = "[data-tab-pane]:not([inert])";
const TIMELINE = `${PANE} [data-timeline]`;
const STREAM_PATH = "/v1/spaces/northwind/stream";
/** Set while the test makes the stream fail. */
let streamFailing = false;

interface Member {
  page: Page;
  errors: string[];
}

/** A signed-in member in a context of their own, whose notifications are recorded. */
async function member(email: string): Promise<Member> {
  const context = await site.browser.newContext({ viewport: { width: 1280, height: 800 } });
  contexts.push(context);
  await context.addInitScript(() => {
    const shown: { title: string; body: string }[] = [];
    (window as unknown as { __shown: typeof shown }).__shown = shown;
    class RecordedNotification {
      static permission = "granted";
      static requestPermission = async () => "granted";
      onclick: (() => void) | null = null;
      constructor(title: string, options?: { body?: string }) {
        shown.push({ title, body: options?.body ?? "" });
      }
      close() {}
    }
    Object.defineProperty(window, "Notification", { value: RecordedNotification });
  });
  const page = await context.newPage();
  page.setDefaultTimeout(15000);
  const errors: string[] = [];
  page.on("pageerror", (error) => errors.push(`pageerror: ${error.message}`));
  page.on("console", (message: ConsoleMessage) => {
    if (message.type() !== "error") return;
    // The failures the test makes of the stream: the browser's line for the
    // refused request and the client's own, while they are expected.
    if (message.location().url.includes(STREAM_PATH)) return;
    if (streamFailing && message.text().startsWith("[sse] SSE connection error:")) return;
    errors.push(message.text());
  });
  await page.goto(`${site.origin}/login`);
  await signIn(site, page, email);
  return { page, errors };
}

/** Brings a member's rooms and threads to read, so their counts start at zero. */
async function readEverything(email: string) {
  const login = await fetch(`${site.service.origins.app}/api/auth/login`, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({ email, password: "ovela-demo" }),
  });
  const token = (await login.json()).membership.ovela_token as string;
  const engine = `${site.service.origins.engine}/v1/spaces/northwind`;
  const get = (path: string) =>
    fetch(`${engine}${path}`, { headers: { Authorization: `Bearer ${token}` } }).then((r) =>
      r.json(),
    );
  const rooms = (await get("/rooms")) as { id: string; unread_count: number }[];
  const threads = ((await get("/threads?scope=unread&limit=100")).threads ?? []) as {
    id: string;
  }[];
  const unread = [
    ...rooms.filter((r) => r.unread_count > 0).map((r) => r.id),
    ...threads.map((t) => t.id),
  ];
  for (const room of unread) {
    const page = await get(`/rooms/${encodeURIComponent(room)}/messages?limit=1`);
    const newest = page.entries?.at(-1)?.global_index;
    if (typeof newest !== "number") continue;
    await fetch(`${engine}/rooms/${encodeURIComponent(room)}/offset`, {
      method: "POST",
      headers: { Authorization: `Bearer ${token}`, "Content-Type": "application/json" },
      body: JSON.stringify({ index: newest }),
    });
  }
}

const shown = (page: Page) =>
  page.evaluate(() =>
    (window as unknown as { __shown: { body: string }[] }).__shown.map((n) => n.body),
  );

const sidebarRoom = (page: Page, room: string) =>
  page.locator(`nav[aria-label="Sidebar"] a[href="/dashboard/rooms/${room}"]`).first();

const unreadOf = async (page: Page, room: string) => {
  const label = await sidebarRoom(page, room)
    .locator('[aria-label$=" unread"]')
    .getAttribute("aria-label", { timeout: 500 })
    .catch(() => null);
  return label === null ? 0 : Number.parseInt(label, 10);
};

const row = (page: Page, text: string) =>
  page.locator(`${TIMELINE} [data-message-row]`, { hasText: text });

async function openGeneral(page: Page) {
  await sidebarRoom(page, "general").click();
  await page.waitForSelector(`${TIMELINE} [data-message-row]`);
}

/** The indexes of the rows drawn in the timeline, top to bottom. */
const rowIndexes = (page: Page) =>
  page.evaluate(
    (sel) =>
      [...document.querySelectorAll<HTMLElement>(`${sel} [data-message-row]`)]
        .sort((a, b) => a.getBoundingClientRect().top - b.getBoundingClientRect().top)
        .map((el) => Number(el.dataset.messageRow)),
    TIMELINE,
  );

describe("the road of one message", () => {
  it("goes from Alice to Bruno and back", async () => {
    await readEverything("bruno@northwind.test");
    const a = await member("alice@northwind.test");
    const b = await member("bruno@northwind.test");
    await a.page.goto(`${site.origin}/dashboard/rooms/general`);
    await b.page.goto(`${site.origin}/dashboard/rooms/general`);
    await a.page.waitForSelector(`${TIMELINE} [data-message-row]`);
    await b.page.waitForSelector(`${TIMELINE} [data-message-row]`);

    // Typing, then not.
    const box = a.page.getByRole("textbox", { name: "Message #general" });
    const typingLine = b.page.locator(`${PANE} [data-typing-line]`);
    await box.fill("on my way");
    await poll(() => typingLine.textContent()).toMatch(/Alice Martin is typing/);
    await box.fill("");
    await poll(() => typingLine.textContent()).toBe("");

    // B goes elsewhere; A mentions B.
    await b.page.locator('nav[aria-label="Sidebar"] a[href="/dashboard"]').first().click();
    await b.page.waitForFunction(() => location.pathname === "/dashboard");
    await poll(() => unreadOf(b.page, "general")).toBe(0);
    await poll(() => b.page.title()).not.toMatch(/^\(/);
    await box.fill("@bruno the road starts here");
    await box.press("Enter");
    await row(a.page, "the road starts here").locator('[aria-label="Sent"]').waitFor();
    await poll(() => unreadOf(b.page, "general")).toBe(1);
    await poll(() => b.page.title()).toMatch(/^\(1\) /);
    await poll(() => shown(b.page)).toEqual(["Alice Martin in general"]);

    // Four mentions within 1.5 s: one notification, then one for the other three.
    await new Promise((done) => setTimeout(done, 1600));
    for (let i = 1; i <= 4; i += 1)
      await site.control.post({
        room: "general",
        sender: "nw-alice",
        text: `@bruno burst ${i}`,
        mentions: ["nw-bruno"],
      });
    await poll(() => shown(b.page).then((list) => list.length)).toBe(3);
    expect((await shown(b.page)).slice(1)).toEqual([
      "Alice Martin in general",
      "Alice Martin in general (+2 more)",
    ]);
    await poll(() => unreadOf(b.page, "general")).toBe(5);

    // B opens the room: the divider, no count, one offset with the newest index.
    const mark = await site.control.mark();
    await openGeneral(b.page);
    await b.page.getByRole("separator", { name: "New messages" }).waitFor();
    await poll(() => unreadOf(b.page, "general")).toBe(0);
    const bToken = await b.page.evaluate(() => localStorage.getItem("ovela_token"));
    const offsets = () =>
      site.control
        .requests({
          method: "POST",
          path: "/v1/spaces/northwind/rooms/general/offset",
          since: mark,
        })
        .then((list) => list.filter((r) => r.headers.authorization === `Bearer ${bToken}`));
    await poll(() => offsets().then((list) => list.length)).toBe(1);
    const newest = Math.max(...(await rowIndexes(b.page)));
    expect((await offsets())[0]!.body).toEqual({ index: newest });
    await row(a.page, "burst 4").locator('[aria-label="Read"]').waitFor();
    await new Promise((done) => setTimeout(done, 2500));
    expect(await offsets()).toHaveLength(1);

    // A reaction and a thread reply reach A.
    const target = row(b.page, "the road starts here");
    await target.hover();
    await target.getByRole("button", { name: "Add reaction" }).click();
    await target.getByRole("button", { name: "React 👍" }).click();
    await row(a.page, "the road starts here").locator('[aria-label="👍 1"]').waitFor();

    await target.hover();
    await target.getByRole("button", { name: "Reply in thread" }).click();
    const panel = b.page.locator(`${PANE} section[aria-label="Thread"]`);
    await panel.waitFor();
    const reply = panel.getByRole("textbox", { name: "Reply in thread..." });
    await reply.fill("answering in the thread");
    await reply.press("Enter");
    await panel.locator("[data-message-row]", { hasText: "answering in the thread" }).waitFor();
    await row(a.page, "the road starts here")
      .locator("[data-thread-chip]", { hasText: "1 reply" })
      .waitFor();
    await panel.getByRole("button", { name: "Close thread" }).click();

    // B's stream keeps failing: B is told; what A sends meanwhile shows once after.
    streamFailing = true;
    await site.control.streamStatus(503, { times: 3, space: "northwind" });
    await site.control.dropStreams({ agentId: "nw-bruno" });
    await b.page.getByText("Connection lost. Retrying…").waitFor();
    await box.fill("sent while you were away");
    await box.press("Enter");
    await row(a.page, "sent while you were away").locator('[aria-label="Sent"]').waitFor();
    await row(b.page, "sent while you were away").waitFor({ timeout: 20000 });
    await poll(() => b.page.getByText("Connection lost. Retrying…").count()).toBe(0);
    expect(await row(b.page, "sent while you were away").count()).toBe(1);
    streamFailing = false;

    const indexes = await rowIndexes(b.page);
    expect(indexes).toEqual([...indexes].sort((x, y) => x - y));
    expect(await a.page.getByRole("alert").filter({ hasText: /\S/ }).count()).toBe(0);
    expect(await b.page.getByRole("alert").filter({ hasText: /\S/ }).count()).toBe(0);
    expect([...a.errors, ...b.errors]).toEqual([]);
  }, 90000);
});
