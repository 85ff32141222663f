// The shell's own commands in the real program: web-view zoom, opening
// addresses in the desktop's handler, app and window queries, resource
// files and resize events.

import { chmodSync, existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { afterEach, describe, expect, it } from "vitest";
import { answers, fakeHandler, IDENTIFIER, runProbeSteps, TestRun, type Home } from "./harness";

const run = new TestRun();
afterEach(() => run.end());

describe("web-view zoom", () => {
  it("zooms the page: 1.25 gives an 800-pixel window a 640-pixel layout width", async () => {
    const script = join(run.home.dir, "zoom.js");
    writeFileSync(
      script,
      `(async () => {
        const post = (m) => window.webkit.messageHandlers.ovelaProbe.postMessage(JSON.stringify(m));
        await window.__ovelaShell.invoke("plugin:webview|set_webview_zoom", { value: 1.25 });
        const settle = () => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
        for (let i = 0; i < 50 && innerWidth !== 640; i++) await settle();
        post({ event: "zoomed", innerWidth });
      })();`,
    );
    const p = run.launch("ovela-probe", [], { OVELA_PROBE_SCRIPT: script });
    expect((await p.probe("zoomed")).innerWidth).toBe(640);
  });

  it("refuses a factor that is no number or out of range", async () => {
    const p = await runProbeSteps(run, [
      { invoke: "plugin:webview|set_webview_zoom", args: { value: "1.1" } },
      { invoke: "plugin:webview|set_webview_zoom", args: { value: 0 } },
      { invoke: "plugin:webview|set_webview_zoom", args: { value: 100 } },
    ]);
    expect(answers(p).map((a) => a.kind)).toEqual(["invalid", "invalid", "invalid"]);
  });
});

describe("shell open", () => {
  it("opens only whole addresses of the allowed pattern in the desktop's handler", async () => {
    const got = fakeHandler(run.home, ["https", "http", "mailto", "tel", "javascript", "file"]);
    const table: [string, boolean][] = [
      ["https://x", true],
      ["mailto:a@b", true],
      ["tel:1", false],
      ["file:///etc/passwd", false],
      ["javascript:alert(1)", false],
      ["https://", false],
      ["https://x\nfile:///etc/passwd", false],
    ];
    const p = await runProbeSteps(
      run,
      table.map(([path]) => ({ invoke: "plugin:shell|open", args: { path } })),
    );
    const got_ = answers(p);
    table.forEach(([path, opens], i) => {
      if (opens) expect(got_[i], path).toMatchObject({ ok: null });
      else {
        expect(got_[i]!.kind, path).toBe("failed");
        expect(got_[i]!.error).toContain("refused");
      }
    });
    const opened = await p.until("both addresses at the handler", () => {
      if (!existsSync(got)) return undefined;
      const lines = readFileSync(got, "utf8").trim().split("\n").sort();
      return lines.length >= 2 ? lines : undefined;
    });
    expect(opened).toEqual(["https://x", "mailto:a@b"]);
  });

  it("answers a clear error when no handler takes the address", async () => {
    const p = await runProbeSteps(run, [
      { invoke: "plugin:shell|open", args: { path: "mailto:nobody@example.org" } },
      { invoke: "plugin:shell|open", args: {} },
    ]);
    const [none, malformed] = answers(p);
    expect(none).toMatchObject({ kind: "failed" });
    expect(none!.error).toContain("cannot open");
    expect(malformed).toMatchObject({ kind: "invalid" });
  });
});

describe("app and window queries", () => {
  it("answers the app's identity and the window's shape from GTK", async () => {
    const version = /project\(ovela VERSION ([0-9.]+)/.exec(
      readFileSync(join(import.meta.dirname, "../../CMakeLists.txt"), "utf8"),
    )![1];
    const keys = [
      "plugin:app|version",
      "plugin:app|name",
      "plugin:app|identifier",
      "plugin:window|title",
      "plugin:window|inner_size",
      "plugin:window|scale_factor",
      "plugin:window|is_fullscreen",
      "plugin:window|is_maximized",
      "plugin:window|available_monitors",
      "plugin:window|get_all_windows",
    ];
    const p = await runProbeSteps(
      run,
      keys.map((invoke) => ({ invoke })),
    );
    const got = Object.fromEntries(answers(p).map((a) => [a.key, a.ok ?? a]));
    expect(got).toMatchObject({
      "plugin:app|version": version,
      "plugin:app|name": "Ovela",
      "plugin:app|identifier": IDENTIFIER,
      "plugin:window|title": "Ovela",
      "plugin:window|inner_size": { width: 800, height: 600 },
      "plugin:window|scale_factor": 1,
      "plugin:window|is_fullscreen": false,
      "plugin:window|is_maximized": false,
      "plugin:window|get_all_windows": ["main"],
    });
    expect(got["plugin:window|available_monitors"]).toEqual([
      expect.objectContaining({ size: { width: 1280, height: 1024 }, scaleFactor: 1 }),
    ]);
  });

  it("takes page numbers only inside the int range, never casting them", async () => {
    const table: [unknown, unknown, string | null][] = [
      [10, 10, "monitor"],
      [10.9, 0.5, "monitor"],
      [2147483647, 0, "none"],
      [1e300, 0, "invalid"],
      [0, -1e300, "invalid"],
      [2147483648, 0, "invalid"],
      [0, -2147483649, "invalid"],
      [Number.MAX_SAFE_INTEGER * 4, 0, "invalid"],
      ["1", 0, "invalid"],
      [null, 0, "invalid"],
    ];
    const p = await runProbeSteps(
      run,
      table.map(([x, y]) => ({ invoke: "plugin:window|monitor_from_point", args: { x, y } })),
    );
    const got = answers(p).map((a) =>
      a.kind ? a.kind : a.ok === null ? "none" : (a.ok as { size?: unknown }).size ? "monitor" : a,
    );
    expect(got).toEqual(table.map(([, , want]) => want));
  });

  // The only test that asks for the theme: the first question would start the
  // desktop's real portal, which then keeps the name for the session.
  it("reads the colour preference from the desktop portal", async () => {
    const portal = run.launch("bus-name-stub", ["--portal-dark"]);
    await portal.until("the portal's name", () => portal.stdout.includes("owned") || undefined);
    const p = await runProbeSteps(run, [{ invoke: "plugin:window|theme" }]);
    expect(answers(p)[0]!.ok).toBe("dark");
  });

  it("tells the page when the window is resized or maximised", async () => {
    const p = await runProbeSteps(run, [
      { listen: "window://resized" },
      { invoke: "plugin:window|toggle_maximize" },
    ]);
    const event = await p.until("a resize event at full size", () =>
      p.probes.find(
        (e) => e.event === "shell-event" && (e.payload as { width: number }).width === 1280,
      ),
    );
    expect(event.name).toBe("window://resized");
  });
});

describe("resource files", () => {
  it("writes the embedded notification icon to the cache and answers its path", async () => {
    const steps = [
      {
        invoke: "plugin:path|resolve_directory",
        args: { directory: "resource", path: "ovela-icon.png" },
      },
      {
        invoke: "plugin:path|resolve_directory",
        args: { directory: "resource", path: "../ovela-icon.png" },
      },
    ];
    const p = await runProbeSteps(run, steps);
    const [icon, outside] = answers(p);
    const expected = join(run.home.env.XDG_CACHE_HOME!, IDENTIFIER, "resources", "ovela-icon.png");
    expect(icon!.ok).toBe(expected);
    // A PNG file.
    expect(readFileSync(expected).subarray(1, 4).toString()).toBe("PNG");
    expect(outside!.kind).toBe("failed");
  });
});
