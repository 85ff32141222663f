// The launcher badge, as the desktop's launcher sees it on the session bus.

import { spawn } from "node:child_process";
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { afterEach, describe, expect, it } from "vitest";
import { IDENTIFIER, TestRun, waitFor } from "./harness";

const run = new TestRun();
const monitors: ReturnType<typeof spawn>[] = [];
afterEach(async () => {
  for (const m of monitors.splice(0)) m.kill();
  await run.end();
});

describe("launcher badge", () => {
  it("shows the count 5 on the app's launcher entry, and 0 clears it", async () => {
    const monitor = spawn(
      "dbus-monitor",
      ["--session", "type='signal',interface='com.canonical.Unity.LauncherEntry'"],
      { stdio: ["ignore", "pipe", "ignore"] },
    );
    monitors.push(monitor);
    let seen = "";
    monitor.stdout!.setEncoding("utf8").on("data", (chunk: string) => (seen += chunk));
    await waitFor("the monitor to listen", () => seen.includes("NameAcquired") || undefined);

    // libunity speaks only while a launcher is on the bus.
    const launcher = run.launch("bus-name-stub", ["com.canonical.Unity"]);
    await launcher.until(
      "the launcher's name",
      () => launcher.stdout.includes("owned") || undefined,
    );

    const script = join(run.home.dir, "badge.js");
    writeFileSync(
      script,
      `(async () => {
        const post = (m) => window.webkit.messageHandlers.ovelaProbe.postMessage(JSON.stringify(m));
        const set = (value) => window.__ovelaShell.invoke("plugin:window|set_badge_count", { value });
        await set(5);
        await new Promise((r) => setTimeout(r, 500));
        await set(0);
        post({ event: "badge-done" });
      })();`,
    );
    const p = run.launch("ovela-probe", [], { OVELA_PROBE_SCRIPT: script });
    await p.probe("badge-done");
    const updates = () => seen.split(/^signal /m).filter((u) => u.includes("member=Update"));
    const shown = (u: string) =>
      /"count"\s+variant\s+int64 5/.test(u) && /"count-visible"\s+variant\s+boolean true/.test(u);
    const cleared = (u: string) => /"count-visible"\s+variant\s+boolean false/.test(u);
    // The count shown, then cleared, on this app's entry.
    await waitFor("the count shown and then cleared", () => {
      const list = updates();
      const first = list.findIndex(shown);
      return first >= 0 && list.slice(first + 1).some(cleared) ? true : undefined;
    });
    for (const u of updates()) expect(u).toContain(`application://${IDENTIFIER}.desktop`);
  });
});
