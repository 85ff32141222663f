// Room screen benchmark, on the frame page of the web build (the app's own
// frame, stores and room screen, built against the local service) in
// headless Chromium at 1280 x 800:
//
// 1. Reopening a room: room A, then B, then A again, each from the sidebar.
//    For the second visit of A it counts the animation frames from the click
//    to the frame that has A's newest row in the timeline, and the requests
//    for A's messages in the meantime (ideally none: A comes back from what
//    the client holds). Prints "ratio room-reopen-frames <frames over 2>"
//    and "ratio room-reopen-message-requests <count>" (medians over the runs).
// 2. A large workspace: 2000 generated rooms, and a room of 10^4 more
//    messages opened and paged back to its first message by scrolling to the
//    top of the timeline until the page that holds the room's first entry was
//    asked for; then the JS heap after garbage collection. Prints
//    "ratio room-heap <MB over 100>".
//
//   scripts/bench room [--runs N] [--rooms N] [--messages N]

import { tsImport } from "tsx/esm/api";

const load = (path) => tsImport(path, import.meta.url);
const { signIn, startFrameSite } = await load("../tests/browser/frame/framePage.ts");
const { median } = await import("./stepWork.mjs");
const { askedForFirstPage } = await import("./firstPage.mjs");

const arg = (name, fallback) => {
  const i = process.argv.indexOf(name);
  return i > 0 ? Number(process.argv[i + 1]) : fallback;
};
const RUNS = arg("--runs", 5);
const ROOMS = arg("--rooms", 2000);
const MESSAGES = arg("--messages", 10_000);
const SPACE = "northwind";
const ROOM_A = "general";
const ROOM_B = "random";
const BIG_ROOM = "engineering";
const PAGING_MS = 600_000;
const TIMELINE = "[data-tab-pane]:not([inert]) [data-timeline]";

const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

async function signedInPage(site) {
  const context = await site.browser.newContext({ viewport: { width: 1280, height: 800 } });
  const page = await context.newPage();
  page.setDefaultTimeout(60_000);
  page.on("crash", () => console.error("the page crashed"));
  page.on("pageerror", (e) => console.error("page error:", e.message));
  await page.goto(`${site.origin}/login`);
  await signIn(site, page, "alice@northwind.test");
  await page.goto(`${site.origin}/dashboard`);
  await page.locator('nav[aria-label="Sidebar"]').waitFor();
  return { context, page };
}

/** The index of the room's newest entry, as the engine has it. */
async function newestIndex(site, room) {
  const who = await site.control.signIn("alice@northwind.test");
  const res = await fetch(
    `${site.service.origins.engine}/v1/spaces/${SPACE}/rooms/${room}/messages?limit=1`,
    { headers: { Authorization: `Bearer ${who.token}` } },
  );
  return (await res.json()).entries.at(-1).global_index;
}

/**
 * Clicks the room's sidebar link inside the page and counts animation frames
 * until a frame finds the row of `index` in the timeline (it is painted at
 * the end of that frame).
 */
function clickAndCountFrames(page, room, index) {
  return page.evaluate(
    ([room, index, timeline]) =>
      new Promise((done, fail) => {
        const link = document.querySelector(
          `nav[aria-label="Sidebar"] a[href="/dashboard/rooms/${room}"]`,
        );
        if (!link) return fail(new Error(`no sidebar link to ${room}`));
        let frames = 0;
        const began = performance.now();
        const tick = () => {
          frames += 1;
          const row = document.querySelector(`${timeline} [data-message-row="${index}"]`);
          if (row && location.pathname === `/dashboard/rooms/${room}`) return done(frames);
          if (performance.now() - began > 30_000) return fail(new Error(`no row ${index}`));
          requestAnimationFrame(tick);
        };
        link.click();
        requestAnimationFrame(tick);
      }),
    [room, index, TIMELINE],
  );
}

async function reopen(site) {
  await site.control.reset();
  const newestA = await newestIndex(site, ROOM_A);
  const newestB = await newestIndex(site, ROOM_B);
  const { context, page } = await signedInPage(site);
  try {
    await clickAndCountFrames(page, ROOM_A, newestA);
    await sleep(500);
    await clickAndCountFrames(page, ROOM_B, newestB);
    await sleep(500);
    const mark = await site.control.mark();
    const frames = await clickAndCountFrames(page, ROOM_A, newestA);
    // Requests the visit set off just after its first frames count too.
    await sleep(500);
    const requests = await site.control.requests({
      origin: "engine",
      method: "GET",
      path: `/v1/spaces/${SPACE}/rooms/${ROOM_A}/messages*`,
      since: mark,
    });
    return { frames, requests: requests.length };
  } finally {
    await context.close();
  }
}

/** Scrolls the open room to its top until the page holding its first entry was asked for. */
async function pageBack(site, page, mark) {
  const reached = () => askedForFirstPage(site.control, SPACE, BIG_ROOM, mark);
  // Over the timeline, as a user pages back: the Home key and the wheel turned up.
  const box = await page.locator(TIMELINE).boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
  const deadline = Date.now() + PAGING_MS;
  while (!(await reached())) {
    if (Date.now() > deadline) throw new Error(`the room was not paged back in ${PAGING_MS} ms`);
    await page.keyboard.press("Home");
    for (let i = 0; i < 10; i++) await page.mouse.wheel(0, -2000);
    await sleep(100);
  }
  // The last page lands and is drawn.
  await sleep(2000);
}

async function heap(site) {
  await site.control.reset();
  await site.control.generateRooms(SPACE, ROOMS);
  await site.control.fillRoom(BIG_ROOM, MESSAGES);
  const { context, page } = await signedInPage(site);
  try {
    const mark = await site.control.mark();
    await page.goto(`${site.origin}/dashboard/rooms/${BIG_ROOM}`);
    await page.waitForSelector(`${TIMELINE} [data-message-row]`);
    await pageBack(site, page, mark);
    const cdp = await context.newCDPSession(page);
    await cdp.send("HeapProfiler.collectGarbage");
    await sleep(500);
    await cdp.send("HeapProfiler.collectGarbage");
    const { usedSize } = await cdp.send("Runtime.getHeapUsage");
    const rows = await page.evaluate(
      (timeline) => document.querySelectorAll(`${timeline} [data-message-row]`).length,
      TIMELINE,
    );
    return { mb: usedSize / 2 ** 20, rows };
  } finally {
    await context.close();
  }
}

const site = await startFrameSite();
try {
  const visits = [];
  for (let i = 0; i < RUNS; i++) visits.push(await reopen(site));
  const frames = median(visits.map((v) => v.frames));
  const requests = median(visits.map((v) => v.requests));
  console.log(
    `reopen ${ROOM_A} after ${ROOM_B}: frames ${visits.map((v) => v.frames).join(", ")}; ` +
      `message requests ${visits.map((v) => v.requests).join(", ")}`,
  );
  const heaps = [];
  for (let i = 0; i < Math.max(1, Math.min(RUNS, 3)); i++) heaps.push(await heap(site));
  const mb = median(heaps.map((h) => h.mb));
  console.log(
    `${ROOMS} rooms, ${BIG_ROOM} + ${MESSAGES} messages paged back: heap ` +
      `${heaps.map((h) => h.mb.toFixed(1)).join(", ")} MB; rows in the DOM ${heaps.map((h) => h.rows).join(", ")}`,
  );
  console.log(`ratio room-reopen-frames ${(frames / 2).toFixed(3)}`);
  console.log(`ratio room-reopen-message-requests ${requests}`);
  console.log(`ratio room-heap ${(mb / 100).toFixed(3)}`);
} finally {
  await site.close();
}
