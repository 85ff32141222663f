// A file dragged from another program onto the window, as from a file
// manager: the shell does not take it, the page sees an ordinary drop, and
// the window stays on the app's own page.

import { execFileSync, spawnSync } from "node:child_process";
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { afterEach, describe, expect, it } from "vitest";
import { TestRun, waitFor } from "./harness";

const run = new TestRun();
afterEach(() => run.end());

// Reports drops before the app's own handlers see them, and where the
// document is a moment later.
const PROBE = `(() => {
  const post = (m) => window.webkit.messageHandlers.ovelaProbe.postMessage(JSON.stringify(m));
  if (location.protocol !== "app:") return post({ event: "navigated", url: location.href });
  window.addEventListener("drop", (e) => {
    post({ event: "dropped", types: [...(e.dataTransfer?.types ?? [])] });
    // Well after the drop: a navigation would have replaced this document.
    setTimeout(() => post({ event: "after-drop", url: location.href }), 1000);
  }, true);
  post({ event: "drop-probe-ready" });
})();`;

const xdotool = (...args: string[]): string =>
  execFileSync("xdotool", args, { encoding: "utf8" }).trim();
const pause = (ms: number) => new Promise((r) => setTimeout(r, ms));

function windowNamed(name: string): string | undefined {
  const found = spawnSync("xdotool", ["search", "--onlyvisible", "--name", `^${name}$`], {
    encoding: "utf8",
  });
  return found.status === 0 ? found.stdout.split("\n")[0] || undefined : undefined;
}

/** The window's position and size on the screen. */
function geometry(window: string): { x: number; y: number; width: number; height: number } {
  const out = xdotool("getwindowgeometry", "--shell", window);
  const get = (key: string) => Number(new RegExp(`^${key}=(\\d+)`, "m").exec(out)![1]);
  return { x: get("X"), y: get("Y"), width: get("WIDTH"), height: get("HEIGHT") };
}

/** Moves the pointer from one point to another in small steps, as a hand would. */
async function glide(from: [number, number], to: [number, number], steps = 20): Promise<void> {
  for (let i = 1; i <= steps; i++) {
    const x = Math.round(from[0] + ((to[0] - from[0]) * i) / steps);
    const y = Math.round(from[1] + ((to[1] - from[1]) * i) / steps);
    xdotool("mousemove", String(x), String(y));
    await pause(30);
  }
}

/** Drags `file` from a window of its own onto the middle of the app window. */
async function dropOnApp(file: string): Promise<void> {
  const source = run.launch("drag-source", [file]);
  await source.until("the drag source", () => source.stdout.includes("ready") || undefined);
  const app = await waitFor("the app window", () => windowNamed("Ovela"));
  const from = await waitFor("the source window", () => windowNamed("drag-source"));
  // Side by side: the source right of the app window.
  xdotool("windowmove", app, "0", "0");
  xdotool("windowmove", from, "900", "100");
  await pause(500);
  const a = geometry(app);
  const s = geometry(from);
  const start: [number, number] = [s.x + s.width / 2, s.y + s.height / 2];
  const target: [number, number] = [a.x + a.width / 2, a.y + a.height / 2];
  xdotool("mousemove", String(start[0]), String(start[1]));
  await pause(200);
  xdotool("mousedown", "1");
  await glide(start, [start[0] - 30, start[1]], 5);
  await glide([start[0] - 30, start[1]], target);
  await pause(300);
  xdotool("mouseup", "1");
}

describe("dropping a file on the window", () => {
  it("hands it to the page as a drop event and keeps the page on the app's address", async () => {
    const script = join(run.home.dir, "drop.js");
    writeFileSync(script, PROBE);
    const file = join(run.home.dir, "notes.txt");
    writeFileSync(file, "dropped text\n");

    const p = run.launch("ovela-probe", [], { OVELA_PROBE_SCRIPT: script });
    await p.probe("drop-probe-ready");
    await p.probe("ready");
    await dropOnApp(file);

    const dropped = await p.probe("dropped");
    expect(dropped.types).toContain("text/uri-list");
    const after = await p.probe("after-drop");
    expect(after.url).toMatch(/^app:\/\/localhost\//);
    expect(p.probes.some((e) => e.event === "navigated")).toBe(false);
  });
});
