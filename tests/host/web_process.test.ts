// The web process that draws the page ends (killed here, as a crash would
// end it): the view reloads a few times, then gives up on a built-in page.

import { execFileSync } from "node:child_process";
import { existsSync, readFileSync } from "node:fs";
import { afterEach, describe, expect, it } from "vitest";
import { TestRun, type Program } from "./harness";

const run = new TestRun();
afterEach(() => run.end());

/** The program's web processes (its children of that name). */
function webProcesses(p: Program): number[] {
  const out = execFileSync("ps", ["-o", "pid=,comm=", "--ppid", String(p.pid)], {
    encoding: "utf8",
  });
  return out
    .split("\n")
    .map((line) => line.trim().split(/\s+/))
    .filter(([, comm]) => comm?.startsWith("WebKitWebProces"))
    .map(([pid]) => Number(pid));
}

const loads = (p: Program) => p.probes.filter((e) => e.event === "load");

describe("web process", () => {
  it("reloads the page three times within a minute, then shows the stopped page", async () => {
    const p = run.launch("ovela-probe");
    await p.probe("load");
    for (let reload = 1; reload <= 4; reload++) {
      const before = loads(p).length;
      const [pid] = await p.until("a web process", () => {
        const list = webProcesses(p);
        return list.length > 0 ? list : undefined;
      });
      process.kill(pid!, "SIGKILL");
      await p.until(`the page after kill ${reload}`, () => loads(p).length > before || undefined);
    }
    const last = loads(p).at(-1)!;
    expect(
      loads(p)
        .slice(1, 4)
        .map((l) => l.title),
    ).toEqual(["Ovela", "Ovela", "Ovela"]);
    expect(last.title).toBe("Ovela stopped");
    const starts = p.probes.filter((e) => e.event === "document-start");
    expect(starts.at(-1)!.url).toBe("about:blank");
    const log = await p.until("the records", () => {
      const text = existsSync(run.home.logFile) ? readFileSync(run.home.logFile, "utf8") : "";
      return text.includes("stopped page") ? text : undefined;
    });
    expect(log.match(/\[ERROR\] the web process crashed; reloading$/gm)).toHaveLength(3);
    expect(log).toMatch(
      /\[ERROR\] the web process crashed again after three reloads within a minute; showing the stopped page$/m,
    );
  });
});
