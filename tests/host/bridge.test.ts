// The page bridge in the real program: the page calls native commands
// through the bridge globals (driven by the probe's steps) and reports the
// answers on standard output.

import { existsSync, readFileSync, writeFileSync } from "node:fs";
import { homedir } from "node:os";
import { join } from "node:path";
import { afterEach, describe, expect, it } from "vitest";
import { answers, runProbeSteps, TestRun, windowsNamed, type Program, type Step } from "./harness";

const run = new TestRun();
afterEach(() => run.end());

const runSteps = (steps: Step[]): Promise<Program> => runProbeSteps(run, steps);

describe("page bridge", () => {
  it("is in place in the page at document start", async () => {
    const p = await runSteps([]);
    const start = await p.probe("document-start");
    expect(start.bridge).toEqual(["object", "object"]);
  });

  it("refuses every key outside the grant table before anything runs", async () => {
    const marker = "refused-call-must-not-be-logged";
    const refused: Step[] = [
      { invoke: "plugin:log|log", args: { level: 1, message: marker } },
      { invoke: "plugin:deep-link|register", args: { protocol: "ovela" } },
      { invoke: "plugin:fs|read_file", args: { path: "/etc/hostname" } },
      { invoke: "plugin:window|create", args: { options: { label: "second", title: "Ovela" } } },
      { invoke: "plugin:made-up|anything" },
      { invoke: "plugin:window-create" },
    ];
    const p = await runSteps(refused);
    const got = answers(p);
    expect(got.map((a) => a.key)).toEqual(refused.map((s) => ("invoke" in s ? s.invoke : "")));
    for (const a of got) {
      expect(a.kind).toBe("not-allowed");
      expect(a.error).toContain(`"${a.key}"`);
      expect(a.error).toContain("not allowed");
    }
    // Nothing ran: still one window, and the log command wrote nothing.
    expect(windowsNamed("Ovela")).toHaveLength(1);
    await p.until("the page-loaded record", () => existsSync(run.home.logFile) || undefined);
    expect(readFileSync(run.home.logFile, "utf8")).not.toContain(marker);
  });

  it("answers a granted command this platform lacks with the unsupported error", async () => {
    const p = await runSteps([{ invoke: "plugin:tray|new" }, { invoke: "plugin:menu|new" }]);
    for (const a of answers(p)) {
      expect(a.kind).toBe("unsupported");
      expect(a.error).toContain(`"${a.key}"`);
      expect(a.error).toContain("not supported");
    }
    expect(answers(p)).toHaveLength(2);
  });

  it("delivers events with their JSON payload to the page's listeners until they unlisten", async () => {
    const payload = { text: "é ✓ \u2028", list: [1, 2.5, null, true], nested: { a: "b" } };
    const p = await runSteps([
      { listen: "probe/ping" },
      { invoke: "plugin:event|emit", args: { event: "probe/ping", payload } },
      { invoke: "plugin:event|emit_to", args: { target: "main", event: "probe/ping", payload: 2 } },
      {
        invoke: "plugin:event|emit_to",
        args: { target: "other", event: "probe/ping", payload: 3 },
      },
      { invoke: "plugin:event|emit", args: { event: "probe/other", payload: 4 } },
      { unlisten: "probe/ping" },
      { invoke: "plugin:event|emit", args: { event: "probe/ping", payload: 5 } },
      // Deliveries keep their order, so once this one arrives the others have.
      { listen: "probe/end" },
      { invoke: "plugin:event|emit", args: { event: "probe/end" } },
    ]);
    await p.until("the last event", () => p.probes.find((e) => e.name === "probe/end"));
    const events = p.probes.filter((e) => e.event === "shell-event");
    expect(events.map((e) => [e.name, e.payload])).toEqual([
      ["probe/ping", payload],
      ["probe/ping", 2],
      ["probe/end", null],
    ]);
  });

  it("answers a malformed event call as invalid", async () => {
    const p = await runSteps([
      { invoke: "plugin:event|emit", args: { event: "bad name!" } },
      { invoke: "plugin:event|listen", args: { event: "ok-name" } },
    ]);
    expect(answers(p).map((a) => a.kind)).toEqual(["invalid", "invalid"]);
  });

  it("refuses granted commands from sub-frames, which never hold the bridge's secret", async () => {
    // The top page adds a sandboxed frame (origin "null") and a same-origin
    // frame; each frame's own script posts straight to the message handler
    // that the web view exposes in every frame.
    const top = join(run.home.dir, "frames.js");
    writeFileSync(
      top,
      `for (const [name, sandbox] of [["sandboxed", "allow-scripts"], ["same-origin", null]]) {
        const frame = document.createElement("iframe");
        if (sandbox) frame.setAttribute("sandbox", sandbox);
        frame.srcdoc = '<body data-frame="' + name + '">frame</body>';
        document.documentElement.appendChild(frame);
      }`,
    );
    const inFrame = join(run.home.dir, "in-frame.js");
    writeFileSync(
      inFrame,
      `if (window.top !== window) {
        const probe = window.webkit.messageHandlers.ovelaProbe;
        const report = (m) => probe.postMessage(JSON.stringify({
          event: "frame-answer", frame: document.body.dataset.frame,
          sameOrigin: (() => { try { return Boolean(parent.document); } catch { return false; } })(),
          bridge: typeof window.__ovelaShell, ...m }));
        window.webkit.messageHandlers.ovelaShell
          .postMessage(JSON.stringify({
            cmd: "plugin:path|resolve_directory", args: { directory: "home" } }))
          .then((text) => report({ answer: JSON.parse(text) }), (e) => report({ failed: String(e) }));
      }`,
    );
    const p = await runProbeSteps(
      run,
      [{ invoke: "plugin:path|resolve_directory", args: { directory: "home" } }],
      { OVELA_PROBE_SCRIPT: top, OVELA_PROBE_FRAME_SCRIPT: inFrame },
    );
    const frameAnswers = () => p.probes.filter((e) => e.event === "frame-answer");
    await p.until("both frames' answers", () => frameAnswers().length === 2 || undefined);
    const byFrame = Object.fromEntries(frameAnswers().map((a) => [a.frame, a]));
    expect(byFrame["sandboxed"]).toMatchObject({ sameOrigin: false, bridge: "undefined" });
    expect(byFrame["same-origin"]).toMatchObject({ sameOrigin: true, bridge: "undefined" });
    for (const a of frameAnswers()) {
      expect(a.answer).toMatchObject({ kind: "not-allowed" });
      expect(JSON.stringify(a.answer)).not.toContain(homedir());
      expect(JSON.stringify(a.answer)).not.toContain(run.home.dir);
    }
    // The top page's own call still works.
    expect(answers(p)[0]!.ok).toBe(run.home.dir);
  });
});
