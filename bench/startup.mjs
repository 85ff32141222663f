// Start-up benchmark: the program against a bare WebKitGTK window that
// loads the same page, alternating, several runs each. Reports the time from
// process start to the page's first script and to its load event, and the
// memory of the whole process tree (UI, web and network processes).
//
//   scripts/bench startup [--runs N]

import { spawn } from "node:child_process";
import { mkdtempSync, mkdirSync, chmodSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { endProcessTree, removeRunHome, treeMemory } from "./processTree.mjs";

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
      () => void finish(new Error(`${subject.cmd}: no page load within 30 s`)),
      30000,
    );
    let finished = false;
    async function finish(error, result) {
      if (finished) return;
      finished = true;
      clearTimeout(timer);
      // The web process may still be writing its caches into the home: the
      // whole tree ends first, and a home left behind never fails the run.
      const left = await endProcessTree(proc.pid);
      if (left.length > 0) console.warn(`bench: processes still running: ${left.join(" ")}`);
      removeRunHome(home.dir);
      if (error) fail(error);
      else done(result);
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
            const mem = treeMemory(proc.pid);
            void finish(null, { firstScript: seen["document-start"], load: seen.load, ...mem });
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
