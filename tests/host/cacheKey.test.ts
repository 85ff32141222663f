import { join } from "node:path";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import {
  buildProbeScript,
  busNameOwned,
  closeWindow,
  endPrograms,
  makeHome,
  Program,
  waitFor,
  windowsNamed,
  type Home,
} from "./harness";

// The encrypted cache inside the real program's page: its key is a
// non-extractable key object that the web view must keep across restarts.

let removeScript: () => void;
let script: string;
let home: Home | undefined;
let program: Program | undefined;

beforeAll(async () => {
  const built = await buildProbeScript(
    join(import.meta.dirname, "cacheProbe/probe.ts"),
    "ovelaCacheProbe",
  );
  script = built.script;
  removeScript = built.remove;
});

afterAll(() => removeScript());

afterEach(async () => {
  if (program) await endPrograms([program]);
  home?.dispose();
  program = undefined;
  home = undefined;
});

/** Starts the program, waits for the cache report, then closes its window. */
async function runOnce(h: Home) {
  program = new Program("ovela-probe", h, [], { OVELA_PROBE_SCRIPT: script });
  const report = await program.probe("cache");
  await program.until("the window", () => (windowsNamed("Ovela").length > 0 ? true : undefined));
  await closeWindow("Ovela");
  const code = await Promise.race([
    program.exited,
    new Promise((late) => setTimeout(() => late("still running"), 10000)),
  ]);
  expect(code).toBe(0);
  // The next start must be a first launch, not a hand-over to this one.
  await waitFor("the single-instance name to be released", () => !busNameOwned() || undefined);
  program = undefined;
  return report;
}

describe("encrypted cache in the desktop web view", () => {
  it("keeps its key across a restart, so the next start opens what the last one stored", async () => {
    home = makeHome();
    const first = await runOnce(home);
    expect(first).toMatchObject({ found: null, stored: 3, warnings: [] });

    const second = await runOnce(home);
    expect(second).toMatchObject({ stored: 3, warnings: [] });
    expect((second.found as { global_index: number }[]).map((e) => e.global_index)).toEqual([
      1, 2, 3,
    ]);
  });
});
