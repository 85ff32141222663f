// Log viewer benchmark: the real Logs page (web/dashboard/LogsPage.tsx) in
// headless Chromium at 1280 x 800 while the local service streams 10^5 lines
// into the log room at 5000 per second. Baseline, in the same run: a naive
// follower (bench/logs/main.tsx) that appends and renders each line on
// arrival, with no buffer and no cap. Per follower: lines held at the end,
// rows in the DOM, p95 and maximum frame time during the stream, total
// long-task time, the delay from the last line sent to its row painted, and
// the heap after garbage collection.
// Prints "ratio logs-frame-p95 <ours over naive>" and "ratio logs-heap <ours over naive>".
//
//   scripts/bench logs [--lines N] [--rate N]

import { control, measurePages, p95 } from "./localService.mjs";

const arg = (name, fallback) => {
  const i = process.argv.indexOf(name);
  return i > 0 ? Number(process.argv[i + 1]) : fallback;
};
const LINES = arg("--lines", 100_000);
const RATE = arg("--rate", 5000);
const ROOM = "northwind-logs";
/** How long after the stream's end a follower may take to paint the last line. */
const LATE_LIMIT_MS = 30_000;

async function signIn(origins) {
  const res = await fetch(`${origins.app}/api/auth/login`, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({ email: "alice@northwind.test", password: "ovela-demo" }),
  });
  const body = await res.json();
  return {
    ovela_token: body.membership.ovela_token,
    ovela_refresh: body.membership.ovela_refresh_token,
    ovela_space: body.org.space_id,
    ovela_agent: body.membership.ovela_agent_id,
    ovela_session: body.sessionToken,
    ovela_user: JSON.stringify(body.user),
    ovela_org: JSON.stringify(body.org),
    ovela_orgs: JSON.stringify(body.orgs),
  };
}

/** The time the service wrote the room's newest entry. */
async function newestEntryTime(origins, token) {
  const res = await fetch(
    `${origins.engine}/v1/spaces/northwind/rooms/${ROOM}/messages?limit=1&before_index=${Number.MAX_SAFE_INTEGER}`,
    { headers: { Authorization: `Bearer ${token}` } },
  );
  const body = await res.json();
  return body.entries[0].timestamp_ms;
}

async function measure(browser, site, origins, impl) {
  await control(origins, "reset");
  const keys = await signIn(origins);
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  await context.addInitScript((stored) => {
    for (const [key, value] of Object.entries(stored)) localStorage.setItem(key, value);
  }, keys);
  const page = await context.newPage();
  page.setDefaultTimeout(0);
  try {
    await page.goto(`${site}/index.html?impl=${impl}&room=${ROOM}`);
    await page.waitForFunction(() => window.logsBench.ready(), null, { timeout: 20_000 });
    await page.waitForTimeout(500);
    await page.evaluate(() => window.logsBench.start());
    const { last_index: last } = await control(origins, "logs/append", {
      room: ROOM,
      count: LINES,
      perSecond: RATE,
    });
    const streamMs = (LINES / RATE) * 1000;
    const painted = await page.evaluate(
      ([index, timeout]) => window.logsBench.paintedAt(index, timeout),
      [last, streamMs + LATE_LIMIT_MS],
    );
    const { frames, longTaskMs } = await page.evaluate(() => window.logsBench.stop());
    const sent = await newestEntryTime(origins, keys.ovela_token);
    const domRows = await page.evaluate(() => window.logsBench.domRows());
    let held = domRows;
    if (impl === "ours") {
      // The local count of every held line: a query term that filters nothing, the longest range.
      await page.getByRole("button", { name: "60d", exact: true }).click();
      await page.getByRole("searchbox", { name: "Search logs" }).fill("AND");
      await page.waitForTimeout(300);
      const caption = await page.locator("[data-histogram-caption]").textContent();
      held = Number((caption ?? "").split(" ")[0].replace(/\D/g, ""));
    }
    const cdp = await context.newCDPSession(page);
    await cdp.send("HeapProfiler.collectGarbage");
    const { usedSize } = await cdp.send("Runtime.getHeapUsage");
    const listHeight = await page.evaluate(() => {
      const list = document.querySelector('[aria-label="Log lines"]');
      return list ? list.getBoundingClientRect().height : window.innerHeight;
    });
    return {
      held,
      domRows,
      visibleRows: Math.ceil(listHeight / 32),
      p95: p95(frames),
      max: frames.length ? Math.max(...frames) : null,
      longTaskMs,
      lastLineMs: painted === null ? null : painted - sent,
      heapMb: usedSize / 2 ** 20,
    };
  } finally {
    await context.close();
  }
}

const results = await measurePages("logs", ["ours", "naive"], measure);
const fmt = (v, digits = 1) => (v === null ? "-" : v.toFixed(digits));
const cols = [
  "held",
  "DOM rows",
  "visible",
  "frame p95",
  "frame max",
  "long tasks",
  "last line",
  "heap MB",
];
console.log("follower".padEnd(10) + cols.map((c) => c.padStart(12)).join(""));
for (const [impl, r] of Object.entries(results)) {
  const cells = [
    r.held,
    r.domRows,
    r.visibleRows,
    fmt(r.p95),
    fmt(r.max),
    fmt(r.longTaskMs, 0),
    r.lastLineMs === null ? "not shown" : fmt(r.lastLineMs, 0),
    fmt(r.heapMb),
  ];
  console.log(impl.padEnd(10) + cells.map((c) => String(c).padStart(12)).join(""));
}
const { ours, naive } = results;
console.log(`ratio logs-frame-p95 ${(ours.p95 / naive.p95).toFixed(3)}`);
console.log(`ratio logs-heap ${(ours.heapMb / naive.heapMb).toFixed(3)}`);
