// Main-thread work of a benchmark's scroll steps in headless Chromium, shared
// by the list benchmarks: each step's work is read from Chromium's own task
// counters before and after the step, less what a step that changes nothing
// costs (the median of a few such steps once the page has settled).

/** A frame of a 60 Hz display. */
export const FRAME_MS = 1000 / 60;
/** Steps that change nothing, measured to learn the measuring's own cost. */
const IDLE_STEPS = 10;

export const median = (xs) => {
  const s = xs.filter((x) => x !== null).sort((a, b) => a - b);
  if (s.length === 0) return null;
  const m = s.length >> 1;
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
};
export const p95 = (xs) =>
  [...xs].sort((a, b) => a - b)[Math.min(xs.length - 1, Math.floor(xs.length * 0.95))];

/** Seeded offsets spread over the whole list (the same for every list). */
export function offsets(max, n) {
  let x = 12345;
  return Array.from({ length: n }, () => {
    x = (Math.imul(x, 1103515245) + 12345) >>> 0;
    return Math.floor((x / 2 ** 32) * max);
  });
}

/**
 * Main-thread time of the page's renderer so far, in ms, from Chromium's own
 * counters: every task the thread ran (script, style, layout, paint and the
 * rest), counted in thread time so that other processes on the machine do
 * not inflate it.
 */
export async function workMeter(cdp) {
  await cdp.send("Performance.enable", { timeDomain: "threadTicks" });
  return async () => {
    const { metrics } = await cdp.send("Performance.getMetrics");
    return 1000 * metrics.find((m) => m.name === "TaskDuration").value;
  };
}

/**
 * Runs a scroll step to each of `targets` through `hooks`, reading the work
 * through the page's DevTools session `cdp`:
 * `step(offset)` answers the step's frame-timed ms (and leaves a few untimed
 * frames after it so that deferred work still falls inside the step),
 * `offset()` answers the current offset, `settle()` waits for the page to be
 * still. Answers the steps' frame times and work, and their summary: the p95
 * of each and the share of steps whose work exceeds one frame.
 */
export async function measureSteps(cdp, hooks, targets) {
  const work = await workMeter(cdp);
  const step = async (offset) => {
    const before = await work();
    const ms = await hooks.step(offset);
    return { ms, work: (await work()) - before };
  };
  await hooks.settle();
  const idle = [];
  for (let i = 0; i < IDLE_STEPS; i++) idle.push((await step(await hooks.offset())).work);
  const overhead = median(idle);
  const steps = [];
  for (const offset of targets) {
    const s = await step(offset);
    steps.push({ ...s, work: Math.max(0, s.work - overhead) });
    await hooks.after?.();
  }
  return {
    steps,
    p95: p95(steps.map((x) => x.ms)),
    work: p95(steps.map((x) => x.work)),
    missed: (100 * steps.filter((x) => x.work > FRAME_MS).length) / steps.length,
  };
}
