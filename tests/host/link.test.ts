import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import { buildProbeScript, fakeHandler, TestRun } from "./harness";

// The page's link opener in the real window: web and mail addresses reach
// the desktop's handler through the shell; nothing else leaves, and the
// page itself stays where it is.

let script: string;
let removeScript: () => void;
const run = new TestRun();

beforeAll(async () => {
  const built = await buildProbeScript(
    join(import.meta.dirname, "linkProbe/probe.ts"),
    "ovelaLinkProbe",
  );
  script = built.script;
  removeScript = built.remove;
});
afterAll(() => removeScript());
afterEach(() => run.end());

describe("external links in the desktop window", () => {
  it("hands web and mail addresses to the desktop's handler and refuses the rest", async () => {
    const got = fakeHandler(run.home, [
      "https",
      "http",
      "mailto",
      "javascript",
      "file",
      "data",
      "tel",
    ]);
    const p = run.launch("ovela-probe", [], { OVELA_PROBE_SCRIPT: script });
    const done = await p.until("the probe", () =>
      p.probes.find((e) => e.event.startsWith("links-")),
    );
    expect(done).toMatchObject({
      event: "links-opened",
      url: expect.stringMatching(/^app:\/\/localhost\//),
    });
    const opened = await p.until("both addresses at the handler", () => {
      if (!existsSync(got)) return undefined;
      const lines = readFileSync(got, "utf8").trim().split("\n").sort();
      return lines.length >= 2 ? lines : undefined;
    });
    // Give a wrongly passed address time to arrive too.
    await new Promise((r) => setTimeout(r, 500));
    expect(readFileSync(got, "utf8").trim().split("\n").sort()).toEqual(opened);
    expect(opened).toEqual(["https://example.org/docs", "mailto:team@example.org"]);
  });
});
