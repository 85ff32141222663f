// Memory benchmark: the real program signed in to the local service with a
// workspace of 2000 rooms, against the bare WebKitGTK window of the start-up
// benchmark on the same front-end files, alternating, several runs each, in
// the same session, both windows at 1280 x 960, each run in a fresh home.
// Ours: the probe build signs the demo member in from the sign-in screen and
// is closed as a user would; then the real program starts in that home,
// already signed in, loads the room list and opens the space's stream. Once
// a subject has settled (its memory steady over a few seconds), the
// proportional set size of its whole process tree is taken. The same
// program is then measured again with one room of 10^4 more messages open:
// it is started on that room's link, and paged back to the room's first
// message as a user would, through the mouse wheel and the Home key sent to
// its window, until it has asked the engine for the room's first page; then
// it settles and is measured. Prints the medians, then "ratio
// memory-signed-in <ours over bare>" and "ratio memory-room-paged <ours
// with the room paged back over bare>".
//
// The local service takes the default ports the program's front end is
// built for (engine 8787, app backend 8788), so scripts/bench holds the
// host tests' lock while this runs.
//
//   scripts/bench memory [--runs N] [--rooms N] [--messages N]

import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { tsImport } from "tsx/esm/api";
import { cleanUp } from "./cleanUp.mjs";
import { askedForFirstPage } from "./firstPage.mjs";
import { endProcessTree, removeRunHome, treeMemory } from "./processTree.mjs";

const load = (path) => tsImport(path, import.meta.url);
const harness = await load("../tests/host/harness.ts");
const { startService } = await load("../tests/service/service.ts");
const { ServiceControl } = await load("../tests/service/controlClient.ts");
const { signInProbe } = await load("../tests/host/signInProbe.ts");

const arg = (name, fallback) => {
  const i = process.argv.indexOf(name);
  return i > 0 ? Number(process.argv[i + 1]) : fallback;
};
const RUNS = arg("--runs", 3);
const ROOMS = arg("--rooms", 2000);
const SPACE = "northwind";
/** The least time a subject runs before its memory counts. */
const SETTLE_MS = 5000;
/** Settled: this many samples a second apart within this share of each other. */
const STEADY_SAMPLES = 3;
const STEADY_SPREAD = 0.02;
const MAX_SAMPLES = 30;
/** The room filled and paged back, its size, and how long paging it back may take. */
const ROOM = "engineering";
const ROOM_MESSAGES = arg("--messages", 10_000);
const PAGING_MS = 900_000;

/** Both windows at one desktop size, wide enough for the program's sidebar. */
const WINDOW = { width: 1280, height: 960 };

const sleep = (ms) => new Promise((done) => setTimeout(done, ms));
const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  const m = s.length >> 1;
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
};

/** The memory of `pid`'s tree once it holds steady. */
async function settled(pid) {
  await sleep(SETTLE_MS);
  const samples = [];
  for (;;) {
    samples.push(treeMemory(pid));
    const last = samples.slice(-STEADY_SAMPLES).map((s) => s.pss);
    const steady =
      last.length === STEADY_SAMPLES &&
      Math.max(...last) - Math.min(...last) <= STEADY_SPREAD * Math.max(...last);
    if (steady || samples.length >= MAX_SAMPLES) return samples.at(-1);
    await sleep(1000);
  }
}

/** Gives the window titled `title` the benchmark's size once it shows. */
async function sizeWindow(title) {
  const [window] = await harness.waitFor(
    `the window "${title}"`,
    () => {
      const found = harness.windowsNamed(title);
      return found.length > 0 ? found : undefined;
    },
    30000,
  );
  execFileSync("wmctrl", ["-i", "-r", window.id, "-e", `0,0,0,${WINDOW.width},${WINDOW.height}`]);
}

/**
 * Ends `programs` and every process they started, waits until all of them
 * are gone (the web view's helpers may still be writing into the home) and
 * removes the home. Never throws.
 */
async function endRun(programs, home) {
  for (const p of programs) {
    await cleanUp("the program", async () => {
      p.kill();
      const left = await endProcessTree(p.pid);
      if (left.length > 0) console.warn(`bench: processes still running: ${left.join(" ")}`);
    });
  }
  await cleanUp("the single-instance name", () =>
    harness.waitFor("its release", () => !harness.busNameOwned() || undefined),
  );
  await cleanUp("the run's home", () => removeRunHome(home.dir));
}

const xdotool = (...args) => execFileSync("xdotool", args.map(String));

/**
 * Pages the open room back to its first message as a user would: the wheel
 * turned up over the timeline and Home pressed in it, until the program has
 * asked for the page that holds the room's first entry (index 1).
 */
async function pageBack(control, mark) {
  const [window] = harness.windowsNamed("Ovela");
  // Over the timeline: right of the sidebar, above the composer.
  xdotool("mousemove", "--window", window.id, Math.round(WINDOW.width * 0.65), WINDOW.height / 2);
  xdotool("click", 1);
  const reached = () => askedForFirstPage(control, SPACE, ROOM, mark);
  const deadline = Date.now() + PAGING_MS;
  while (!(await reached())) {
    if (Date.now() > deadline) throw new Error(`the room was not paged back in ${PAGING_MS} ms`);
    xdotool("key", "Home");
    xdotool("click", "--repeat", 30, "--delay", 5, 4);
    await sleep(100);
  }
}

async function ours(control, probeScript, withRoom) {
  const home = harness.makeHome();
  const programs = [];
  try {
    const signer = new harness.Program("ovela-probe", home, [], {
      OVELA_PROBE_SCRIPT: probeScript,
    });
    programs.push(signer);
    const signedIn = await signer.until(
      "the sign-in",
      () => signer.probes.find((e) => e.event === "signed-in" || e.event === "probe-failed"),
      60000,
    );
    if (signedIn.event !== "signed-in") throw new Error(`sign-in: ${JSON.stringify(signedIn)}`);
    // The page's storage is written behind its back; give it a moment before closing.
    await sleep(1000);
    await harness.closeWindow("Ovela");
    const closed = await Promise.race([signer.exited.then(() => true), sleep(15000)]);
    if (!closed) throw new Error("the probe build did not end when its window was closed");
    await harness.waitFor(
      "the single-instance name to be released",
      () => !harness.busNameOwned() || undefined,
    );

    const mark = await control.mark();
    const program = new harness.Program("ovela", home, withRoom ? [`ovela://room/${ROOM}`] : []);
    programs.push(program);
    await sizeWindow("Ovela");
    const engine = { origin: "engine", method: "GET", since: mark };
    // Signed in: the room list answered and the stream open.
    for (const path of [`/v1/spaces/${SPACE}/rooms`, `/v1/spaces/${SPACE}/stream*`]) {
      const deadline = Date.now() + 60000;
      while (!(await control.requests({ ...engine, path })).some((r) => r.status === 200)) {
        if (Date.now() > deadline) throw new Error(`the program never got ${path}`);
        await sleep(100);
      }
    }
    if (withRoom) await pageBack(control, mark);
    return await settled(program.pid);
  } finally {
    await endRun(programs, home);
  }
}

async function bare() {
  const home = harness.makeHome();
  const program = new harness.Program("bench-bare-window", home, [join(harness.REPO, "dist")]);
  try {
    await sizeWindow("bare");
    await program.probe("load", 30000);
    await program.probe("ready", 30000);
    return await settled(program.pid);
  } finally {
    await endRun([program], home);
  }
}

const service = await startService({ enginePort: 8787, appPort: 8788, heartbeatMs: 0 });
const control = new ServiceControl(service.origins);
const probeDir = mkdtempSync(join(tmpdir(), "ovela-bench-memory-"));
const probeScript = join(probeDir, "sign-in.js");
writeFileSync(probeScript, signInProbe(true));
const results = { ours: [], room: [], bare: [] };
try {
  await control.generateRooms(SPACE, ROOMS);
  await control.fillRoom(ROOM, ROOM_MESSAGES);
  const subjects = ["ours", "room", "bare"];
  for (let i = 0; i < RUNS; i++) {
    for (const name of i % 2 ? [...subjects].reverse() : subjects) {
      results[name].push(
        name === "bare" ? await bare() : await ours(control, probeScript, name === "room"),
      );
    }
  }
} finally {
  await cleanUp("the local service", () => service.close());
  await cleanUp("the sign-in script", () =>
    rmSync(probeDir, { recursive: true, force: true, maxRetries: 5 }),
  );
}

const summary = {};
const labels = {
  ours: `ours, signed in, ${ROOMS} rooms`,
  room: `ours, + ${ROOM_MESSAGES} msgs paged back`,
  bare: "bare WebKitGTK window",
};
console.log(
  ["subject".padEnd(34), "PSS MB".padStart(10), "RSS MB".padStart(10), "  processes"].join(""),
);
for (const [name, list] of Object.entries(results)) {
  const s = {
    pss: median(list.map((r) => r.pss)),
    rss: median(list.map((r) => r.rss)),
  };
  summary[name] = s;
  console.log(
    labels[name].padEnd(34) +
      (s.pss / 1024).toFixed(1).padStart(10) +
      (s.rss / 1024).toFixed(1).padStart(10) +
      `  ${list[0].names.join(",")}`,
  );
}
console.log(`ratio memory-signed-in ${(summary.ours.pss / summary.bare.pss).toFixed(3)}`);
console.log(`ratio memory-room-paged ${(summary.room.pss / summary.bare.pss).toFixed(3)}`);
