// Customer inbox benchmark: the local service with 5000 WhatsApp customer
// rooms of mixed hand-off states, whose hand-off reads answer after 5 ms,
// and a production page (bench/inbox/) with the real WaInboxView in
// headless Chromium at 1280 x 800. Baseline, in the same run: a naive inbox
// that renders every row and makes one state update per answer. Per inbox:
// mount to the first rows painted, mount to every status shown, the peak of
// hand-off reads in flight and their total (as the service counted them),
// rows in the DOM and the p95 frame time while the statuses arrive.
// Prints "ratio inbox-frame-p95 <ours over naive>" and
// "ratio inbox-mount <ours over naive>".
//
//   scripts/bench inbox [--rooms N] [--delay MS]

import { control, measurePages, p95 } from "./localService.mjs";

const arg = (name, fallback) => {
  const i = process.argv.indexOf(name);
  return i > 0 ? Number(process.argv[i + 1]) : fallback;
};
const ROOMS = arg("--rooms", 5000);
const DELAY_MS = arg("--delay", 5);
/** How long an inbox may take to show every status. */
const TIMEOUT_MS = 600_000;

async function measure(browser, site, origins, impl) {
  await control(origins, "reset");
  await control(origins, "wa/customers", { count: ROOMS - 7 });
  await control(origins, "wa/handoff-reads", { delayMs: DELAY_MS });
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  const page = await context.newPage();
  page.setDefaultTimeout(0);
  try {
    await page.goto(`${site}/index.html?impl=${impl}`);
    // Signed in from the page, so that the browser holds the session cookie.
    await page.evaluate(async (app) => {
      const res = await fetch(`${app}/api/auth/login`, {
        method: "POST",
        credentials: "include",
        headers: { "Content-Type": "application/json" },
        body: JSON.stringify({ email: "dana@harbor.test", password: "ovela-demo" }),
      });
      const body = await res.json();
      localStorage.setItem("ovela_token", body.membership.ovela_token);
      localStorage.setItem("ovela_agent", body.membership.ovela_agent_id);
    }, origins.app);
    const customers = await page.evaluate(() => window.inboxBench.load("harbor"));
    await page.waitForTimeout(300);
    const run = await page.evaluate(
      ([total, timeout]) => window.inboxBench.run(total, timeout),
      [customers, TIMEOUT_MS],
    );
    const reads = await control(origins, "wa/handoff-reads", undefined, "GET");
    return {
      customers,
      mountMs: run.firstRowsMs,
      allMs: run.allMs,
      peak: reads.peak,
      total: reads.total,
      domRows: run.domRows,
      p95: p95(run.frames),
    };
  } finally {
    await context.close();
  }
}

const results = await measurePages("inbox", ["ours", "naive"], measure);
const fmt = (v, digits = 1) => (v === null ? "-" : v.toFixed(digits));
const cols = ["customers", "mount", "all shown", "peak", "requests", "DOM rows", "frame p95"];
console.log("inbox".padEnd(10) + cols.map((c) => c.padStart(12)).join(""));
for (const [impl, r] of Object.entries(results)) {
  const cells = [
    r.customers,
    fmt(r.mountMs),
    r.allMs === null ? "not shown" : fmt(r.allMs, 0),
    r.peak,
    r.total,
    r.domRows,
    fmt(r.p95),
  ];
  console.log(impl.padEnd(10) + cells.map((c) => String(c).padStart(12)).join(""));
}
const { ours, naive } = results;
console.log(`ratio inbox-frame-p95 ${(ours.p95 / naive.p95).toFixed(3)}`);
console.log(`ratio inbox-mount ${(ours.mountMs / naive.mountMs).toFixed(3)}`);
