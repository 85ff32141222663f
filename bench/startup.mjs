// Start-up benchmark: the program against a bare WebKitGTK window that
// loads the same page, alternating, several runs each. Reports the time from
// process start to the page's first script and to its load event, and the
// memory of the whole process tree (UI, web and network processes).
//
//   scripts/bench startup [--runs N]

import { spawn } from "node:child_process";
import { mkdtempSync, mkdirSync, chmodSync, readdirSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";

const root = resolve(import.meta.dirname, "..");
const build = resolve(root, process.env.OVELA_BUILD_DIR ?? "build");
const runsArg = process.argv.indexOf("--runs");
const RUNS = runsArg > 0 ? Number(process.argv[runsArg + 1]) : 7;
const SETTLE_MS = 1500;

const subjects = {
  ours: { cmd: join(build, "ovela-probe"), args: [] },
  bare: { cmd: join(build, "bench-bare-window"), args: [join(root, "dist")] },
};

function freshHome() {
  const dir = mkdtempSync(join(tmpdir(), "ovela-bench-"));
  const runtime = join(dir, "run");
  mkdirSync(runtime);
  chmodSync(runtime, 0o700);
  return {
    dir,
    env: {
      ...process.env,
      HOME: dir,
      XDG_DATA_HOME: join(dir, "data"),
      XDG_CACHE_HOME: join(dir, "cache"),
      XDG_CONFIG_HOME: join(dir, "config"),
      XDG_RUNTIME_DIR: runtime,
    },
  };
}

function children() {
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

function tree(pid) {
  const byParent = children();
  const out = [];
  const todo = [pid];
  while (todo.length) {
    const p = todo.pop();
    out.push(p);
    todo.push(...(byParent.get(p) ?? []));
  }
  return out;
}

// Proportional set size (shared pages split among their users) and resident
// size of every process in the tree, in kB.
function memory(pid) {
  let pss = 0;
  let rss = 0;
  const names = [];
  for (const p of tree(pid)) {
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

function once(subject) {
  const home = freshHome();
  return new Promise((done, fail) => {
    const started = performance.timeOrigin + performance.now();
    const proc = spawn(subject.cmd, subject.args, {
      env: home.env,
      stdio: ["ignore", "pipe", "ignore"],
    });
    const seen = {};
    let buffer = "";
    const timer = setTimeout(
      () => finish(new Error(`${subject.cmd}: no page load within 30 s`)),
      30000,
    );
    function finish(error, result) {
      clearTimeout(timer);
      try {
        process.kill(-proc.pid, "SIGKILL");
      } catch {
        proc.kill("SIGKILL");
      }
      for (const p of tree(proc.pid)) {
        try {
          process.kill(p, "SIGKILL");
        } catch {
          // already gone
        }
      }
      proc.once("exit", () => {
        rmSync(home.dir, { recursive: true, force: true });
        if (error) fail(error);
        else done(result);
      });
    }
    proc.stdout.setEncoding("utf8").on("data", (chunk) => {
      buffer += chunk;
      let nl;
      while ((nl = buffer.indexOf("\n")) >= 0) {
        const line = buffer.slice(0, nl);
        buffer = buffer.slice(nl + 1);
        if (!line.startsWith("OVELA-PROBE ")) continue;
        const event = JSON.parse(line.slice(12));
        if (seen[event.event] === undefined) seen[event.event] = event.at - started;
        if (event.event === "ready" && seen.load !== undefined) {
          setTimeout(() => {
            const mem = memory(proc.pid);
            finish(null, { firstScript: seen["document-start"], load: seen.load, ...mem });
          }, SETTLE_MS);
        }
      }
    });
  });
}

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  const m = s.length >> 1;
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
};

const results = { ours: [], bare: [] };
// One warm-up each, not counted: the first start of anything pays for the disk cache.
await once(subjects.bare);
await once(subjects.ours);
for (let i = 0; i < RUNS; i++) {
  for (const name of i % 2 ? ["bare", "ours"] : ["ours", "bare"])
    results[name].push(await once(subjects[name]));
}

const summary = {};
for (const [name, list] of Object.entries(results)) {
  summary[name] = {
    firstScript: median(list.map((r) => r.firstScript)),
    load: median(list.map((r) => r.load)),
    pss: median(list.map((r) => r.pss)),
    rss: median(list.map((r) => r.rss)),
    processes: list[0].names.join(","),
  };
}
for (const [name, s] of Object.entries(summary)) {
  console.log(
    `${name}: first script ${s.firstScript.toFixed(0)} ms, load ${s.load.toFixed(0)} ms, ` +
      `memory ${(s.pss / 1024).toFixed(1)} MB PSS (${(s.rss / 1024).toFixed(1)} MB RSS) over ${s.processes}`,
  );
}
const ratio = (a, b) => (a / b).toFixed(3);
console.log(`ratio startup ${ratio(summary.ours.firstScript, summary.bare.firstScript)}`);
console.log(`ratio load ${ratio(summary.ours.load, summary.bare.load)}`);
console.log(`ratio memory ${ratio(summary.ours.pss, summary.bare.pss)}`);
