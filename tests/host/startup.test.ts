import { spawnSync } from "node:child_process";
import { existsSync, mkdirSync, readFileSync, readdirSync, statSync, writeFileSync } from "node:fs";
import { dirname } from "node:path";
import { afterEach, describe, expect, it } from "vitest";
import { closeWindow, TestRun, windowsNamed, type Home, type Program } from "./harness";

const LOG_LINE = /^\[\d{4}-\d{2}-\d{2}\]\[\d{2}:\d{2}:\d{2}\]\[[^\]]+\]\[(ERROR|WARN|INFO)\] /;

const run = new TestRun();
afterEach(() => run.end());

/** Waits for the page-loaded record in the log file; answers the file's text. */
function loggedPageLoad(p: Program, h: Home): Promise<string> {
  return p.until("the page-loaded record in the log file", () => {
    if (!existsSync(h.logFile)) return undefined;
    const text = readFileSync(h.logFile, "utf8");
    return text.includes("page loaded") ? text : undefined;
  });
}

function start(binary = "ovela-probe", args: string[] = [], env: NodeJS.ProcessEnv = {}) {
  return run.launch(binary, args, env);
}

describe("first launch", () => {
  it("opens exactly one window named Ovela of 800 x 600", async () => {
    const p = start("ovela");
    const windows = await p.until("the window", () => {
      const w = windowsNamed("Ovela");
      return w.length > 0 ? w : undefined;
    });
    expect(windows).toHaveLength(1);
    expect(windows[0]).toMatchObject({ width: 800, height: 600 });
  });

  it("shows the page zoomed to 0.9", async () => {
    const p = start();
    const load = await p.probe("load");
    expect(load.url ?? load.title).toBeTruthy();
    expect(load.innerWidth).toBeGreaterThanOrEqual(887);
    expect(load.innerWidth).toBeLessThanOrEqual(890);
    expect(load.title).toBe("Ovela");
  });

  it("runs the boot script, the entry module and the lazy chunk under the security policy", async () => {
    const p = start();
    const start_ = await p.probe("document-start");
    expect(start_.url).toBe("app://localhost/index.html");
    const load = await p.probe("load");
    // The boot script ran (its hash is in the policy): it set the theme and,
    // in the desktop shell, the native-zoom mark.
    expect(["light", "dark"]).toContain(load.theme);
    expect(load.nativeZoom).toBe(true);
    await p.probe("ready");
    // A script that carries no listed hash is refused, and is the only refusal.
    const check = await p.probe("inline-check");
    expect(check.ran).toBe(false);
    const violations = p.probes.filter((e) => e.event === "csp-violation");
    expect(violations).toEqual([
      { event: "csp-violation", directive: "script-src-elem", blocked: "inline" },
    ]);
  });

  it("writes its log file in the per-user log directory, one well-formed line a record", async () => {
    const p = start("ovela");
    const h = run.home;
    await loggedPageLoad(p, h);
    const lines = readFileSync(h.logFile, "utf8")
      .split("\n")
      .filter((l) => l !== "");
    expect(lines.length).toBeGreaterThan(0);
    for (const line of lines) expect(line).toMatch(LOG_LINE);
    // Standard output carries the same records.
    for (const line of p.stdout.filter((l) => l.startsWith("["))) expect(line).toMatch(LOG_LINE);
    expect(readdirSync(dirname(h.logFile))).toEqual(["Ovela.log"]);
  });

  it("replaces a log file of 40000 bytes or more left from an earlier run", async () => {
    const home = run.home;
    mkdirSync(dirname(home.logFile), { recursive: true });
    writeFileSync(home.logFile, "x".repeat(40000));
    const p = start("ovela");
    const text = await loggedPageLoad(p, home);
    expect(text).not.toContain("x".repeat(100));
    expect(statSync(home.logFile).size).toBeLessThan(40000);
    expect(text).toMatch(LOG_LINE);
  });

  it("keeps a smaller log file and appends to it", async () => {
    const home = run.home;
    mkdirSync(dirname(home.logFile), { recursive: true });
    const earlier = "[2026-01-01][00:00:00][app_lib][WARN] from an earlier run\n";
    writeFileSync(home.logFile, earlier);
    const p = start("ovela");
    const text = await loggedPageLoad(p, home);
    expect(text.startsWith(earlier)).toBe(true);
    expect(text.length).toBeGreaterThan(earlier.length);
  });

  it("ends with code 0 when its window is closed", async () => {
    const p = start("ovela");
    await p.until("the window", () => windowsNamed("Ovela").length === 1 || undefined);
    await p.until("the page-loaded record", () => p.stdout.some((l) => l.includes("page loaded")));
    await closeWindow("Ovela");
    expect(await p.exited).toBe(0);
  });
});

describe("start-up failures", () => {
  it("ends with code 101 and says why when the application cannot be built", () => {
    const home = run.home;
    const env = { ...home.env };
    delete env.DISPLAY;
    delete env.WAYLAND_DISPLAY;
    const r = spawnSync(`${process.env.OVELA_BUILD_DIR ?? "build"}/ovela`, [], {
      cwd: new URL("../..", import.meta.url).pathname,
      env,
      encoding: "utf8",
      timeout: 20000,
    });
    expect(r.status).toBe(101);
    expect(r.stderr).toContain("cannot build");
    expect(existsSync(home.logFile)).toBe(false);
  });
});
