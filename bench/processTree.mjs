// Process trees of the start-up and memory benchmarks: the program and the
// web view's helper processes (web, network, sandbox) it starts, and their
// memory. A run ends only when every process of its tree has ended, so that
// none still writes into the run's home while it is being removed.

import { readdirSync, readFileSync, rmSync } from "node:fs";

function parentsOf() {
  const byParent = new Map();
  for (const name of readdirSync("/proc")) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, "utf8");
      const ppid = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
      if (!byParent.has(ppid)) byParent.set(ppid, []);
      byParent.get(ppid).push(Number(name));
    } catch {
      // the process ended meanwhile
    }
  }
  return byParent;
}

/** The process and all its descendants, the process first. */
export function processTree(pid) {
  const byParent = parentsOf();
  const out = [];
  const todo = [pid];
  while (todo.length) {
    const p = todo.pop();
    out.push(p);
    todo.push(...(byParent.get(p) ?? []));
  }
  return out;
}

/**
 * Proportional set size (shared pages split among their users) and resident
 * size of every process in the tree, in kB, and the processes' names.
 */
export function treeMemory(pid) {
  let pss = 0;
  let rss = 0;
  const names = [];
  for (const p of processTree(pid)) {
    try {
      const rollup = readFileSync(`/proc/${p}/smaps_rollup`, "utf8");
      pss += Number(/^Pss:\s+(\d+)/m.exec(rollup)?.[1] ?? 0);
      rss += Number(/^Rss:\s+(\d+)/m.exec(rollup)?.[1] ?? 0);
      names.push(readFileSync(`/proc/${p}/comm`, "utf8").trim());
    } catch {
      // gone, or not ours to read
    }
  }
  return { pss, rss, names };
}

/** Whether a process still runs (a zombie has ended: it only waits to be reaped). */
export function isRunning(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
    return stat.slice(stat.lastIndexOf(")") + 2, stat.lastIndexOf(")") + 3) !== "Z";
  } catch {
    return false;
  }
}

const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

/**
 * Kills the process and every descendant, including those started while it
 * is being killed, and resolves once none of them runs any more (or after
 * `timeoutMs`, answering the ones left).
 */
export async function endProcessTree(pid, { timeoutMs = 10000 } = {}) {
  const seen = new Set();
  const until = Date.now() + timeoutMs;
  for (;;) {
    // Collected before anything dies: an orphan moves to another parent.
    for (const p of seen) if (isRunning(p)) for (const q of processTree(p)) seen.add(q);
    for (const p of processTree(pid)) seen.add(p);
    const left = [...seen].filter(isRunning);
    if (left.length === 0) return [];
    if (Date.now() > until) return left;
    for (const p of left) {
      try {
        process.kill(p, "SIGKILL");
      } catch {
        // ended meanwhile
      }
    }
    await sleep(20);
  }
}

/**
 * Removes a run's folder, retrying while files still appear in it; a
 * failure is reported and answered false, never raised.
 */
export function removeRunHome(dir) {
  try {
    rmSync(dir, { recursive: true, force: true, maxRetries: 10, retryDelay: 50 });
    return true;
  } catch (error) {
    console.warn(`bench: could not remove ${dir}: ${error.code ?? error.message}`);
    return false;
  }
}
