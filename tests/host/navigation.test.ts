import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import { TestRun, windowsNamed } from "./harness";

// The page stays on the app's own origin: nothing it does navigates the
// window elsewhere or opens a second window.

const PROBE = `(() => {
  const post = (m) => window.webkit.messageHandlers.ovelaProbe.postMessage(JSON.stringify(m));
  if (location.protocol !== "app:") return post({ event: "navigated", url: location.href });
  const opened = window.open("https://example.invalid/popup");
  const link = document.createElement("a");
  link.href = "https://example.invalid/link";
  link.target = "_blank";
  document.body.appendChild(link);
  link.click();
  setTimeout(() => { location.href = "file:///etc/passwd"; }, 50);
  setTimeout(() => { location.href = "https://example.invalid/away"; }, 150);
  setTimeout(() => { document.querySelector("a").target = ""; link.click(); }, 250);
  setTimeout(() => post({ event: "nav-check", url: location.href, opened: opened !== null }), 1200);
})();`;

let dir: string;
let script: string;
const run = new TestRun();

beforeAll(() => {
  dir = mkdtempSync(join(tmpdir(), "ovela-nav-probe-"));
  script = join(dir, "probe.js");
  writeFileSync(script, PROBE);
});
afterAll(() => rmSync(dir, { recursive: true, force: true }));
afterEach(() => run.end());

describe("navigation", () => {
  it("keeps the main frame on the app's origin and opens no other window", async () => {
    const p = run.launch("ovela-probe", [], { OVELA_PROBE_SCRIPT: script });
    const check = await p.probe("nav-check");
    // The page routes on its own (the boot path becomes "/login"), but never leaves its origin.
    expect(check).toMatchObject({
      url: expect.stringMatching(/^app:\/\/localhost\//),
      opened: false,
    });
    expect(p.probes.some((e) => e.event === "navigated")).toBe(false);
    expect(windowsNamed("Ovela")).toHaveLength(1);
  });
});
