// Starts the real desktop program in a fresh per-user home and reads what it
// says: its standard output (log lines and, for the probe build, the page
// probe's reports), its standard error and its exit code.

import { spawn, spawnSync, execFileSync, type ChildProcess } from "node:child_process";
import { mkdtempSync, mkdirSync, readFileSync, rmSync, chmodSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";

export const REPO = resolve(import.meta.dirname, "../..");
export const BUILD = resolve(REPO, process.env.OVELA_BUILD_DIR ?? "build");

/** The application identifier, read from the one place that defines it. */
export const IDENTIFIER = /#define OVELA_APP_IDENTIFIER "([^"]+)"/.exec(
  readFileSync(join(REPO, "src/config/identity.h"), "utf8"),
)![1]!;

/** The single-instance service of that identifier on the session bus. */
export const BUS_NAME = `${IDENTIFIER}.SingleInstance`;
export const OBJECT_PATH = "/" + BUS_NAME.replaceAll(".", "/").replaceAll("-", "_");

export interface Home {
  dir: string;
  env: NodeJS.ProcessEnv;
  logFile: string;
  dispose(): void;
}

export function makeHome(): Home {
  const dir = mkdtempSync(join(tmpdir(), "ovela-host-"));
  const runtime = join(dir, "run");
  mkdirSync(runtime);
  chmodSync(runtime, 0o700);
  const env: NodeJS.ProcessEnv = {
    ...process.env,
    HOME: dir,
    XDG_DATA_HOME: join(dir, "data"),
    XDG_CACHE_HOME: join(dir, "cache"),
    XDG_CONFIG_HOME: join(dir, "config"),
    XDG_RUNTIME_DIR: runtime,
    // Mesa's shader cache is written by a background thread that can outlive
    // the program and race the removal of the home; the tests need none.
    MESA_SHADER_CACHE_DISABLE: "true",
  };
  return {
    dir,
    env,
    logFile: join(dir, "data", IDENTIFIER, "logs", "Ovela.log"),
    // WebKit helper processes may still write their caches while the home goes away.
    dispose: () => rmSync(dir, { recursive: true, force: true, maxRetries: 10, retryDelay: 50 }),
  };
}

export interface ProbeEvent {
  event: string;
  [key: string]: unknown;
}

export class Program {
  readonly stdout: string[] = [];
  readonly probes: ProbeEvent[] = [];
  stderr = "";
  readonly exited: Promise<number | null>;
  private readonly proc: ChildProcess;
  private readonly waiters = new Set<() => void>();
  private exitCode: number | null | undefined;

  constructor(binary: string, home: Home, args: string[] = [], env: NodeJS.ProcessEnv = {}) {
    // A process group of its own, so that the web view's helper processes
    // end with the program.
    this.proc = spawn(join(BUILD, binary), args, {
      detached: true,
      env: { ...home.env, ...env },
      stdio: ["ignore", "pipe", "pipe"],
    });
    let pending = "";
    this.proc.stdout!.setEncoding("utf8").on("data", (chunk: string) => {
      pending += chunk;
      let nl: number;
      while ((nl = pending.indexOf("\n")) >= 0) {
        const line = pending.slice(0, nl);
        pending = pending.slice(nl + 1);
        this.stdout.push(line);
        if (line.startsWith("OVELA-PROBE ")) this.probes.push(JSON.parse(line.slice(12)));
        this.wake();
      }
    });
    this.proc.stderr!.setEncoding("utf8").on("data", (chunk: string) => {
      this.stderr += chunk;
    });
    this.exited = new Promise((done) =>
      this.proc.on("exit", (code) => {
        this.exitCode = code;
        this.wake();
        done(code);
      }),
    );
  }

  get pid(): number {
    return this.proc.pid!;
  }

  /** Waits until `test` holds, checked on every line and at exit. */
  async until<T>(what: string, test: () => T | undefined, timeoutMs = 20000): Promise<T> {
    const deadline = Date.now() + timeoutMs;
    for (;;) {
      const found = test();
      if (found !== undefined && found !== false) return found;
      if (this.exitCode !== undefined)
        throw new Error(`program exited (${this.exitCode}) before ${what}\n${this.stderr}`);
      const left = deadline - Date.now();
      if (left <= 0) throw new Error(`timed out waiting for ${what}`);
      await new Promise<void>((wake) => {
        const timer = setTimeout(wake, Math.min(left, 250));
        this.waiters.add(() => {
          clearTimeout(timer);
          wake();
        });
      });
    }
  }

  probe(event: string, timeoutMs?: number): Promise<ProbeEvent> {
    return this.until(
      `probe "${event}"`,
      () => this.probes.find((p) => p.event === event),
      timeoutMs,
    );
  }

  /** Ends the program and every process it started (they may outlive it). */
  kill(): void {
    try {
      process.kill(-this.pid, "SIGKILL");
    } catch {
      // the whole group is gone already
    }
  }

  private wake(): void {
    const list = [...this.waiters];
    this.waiters.clear();
    for (const w of list) w();
  }
}

/**
 * Asks the window manager to close the window named `name`, as a user would.
 * On a busy machine the window manager may still be starting: retried until
 * it answers.
 */
export async function closeWindow(name: string, timeoutMs = 15000): Promise<void> {
  await waitFor(
    `the window manager to close "${name}"`,
    () => spawnSync("wmctrl", ["-c", name]).status === 0 || undefined,
    timeoutMs,
  );
}

/** Whether some process owns `name` on the session bus. */
export function busNameOwned(name = BUS_NAME): boolean {
  const out = execFileSync(
    "gdbus",
    [
      "call",
      "--session",
      "--dest",
      "org.freedesktop.DBus",
      "--object-path",
      "/org/freedesktop/DBus",
      "--method",
      "org.freedesktop.DBus.NameHasOwner",
      name,
    ],
    { encoding: "utf8" },
  );
  return out.includes("true");
}

/**
 * Ends the programs a test started and waits until the bus has let go of
 * the single-instance name, so the next test's program is a first launch.
 */
export async function endPrograms(programs: Program[]): Promise<void> {
  for (const p of programs) p.kill();
  await Promise.all(programs.map((p) => p.exited));
  await waitFor("the single-instance name to be released", () => !busNameOwned() || undefined);
}

/**
 * The home and programs of one test: `launch` starts a program in the
 * test's home (made on first use), `end` ends them all and removes the home.
 */
export class TestRun {
  private current: Home | undefined;
  private programs: Program[] = [];

  get home(): Home {
    this.current ??= makeHome();
    return this.current;
  }

  launch(binary: string, args: string[] = [], env: NodeJS.ProcessEnv = {}): Program {
    const p = new Program(binary, this.home, args, env);
    this.programs.push(p);
    return p;
  }

  get launched(): readonly Program[] {
    return this.programs;
  }

  async end(): Promise<void> {
    await endPrograms(this.programs);
    this.programs = [];
    this.current?.dispose();
    this.current = undefined;
  }
}

/** One step the probe build's page takes through the bridge (see page_probe.cpp). */
export type Step = { invoke: string; args?: unknown } | { listen: string } | { unlisten: string };

/**
 * Starts the probe build with `steps` (and `env`) and waits until the page
 * took them all; no step may fail to run.
 */
export async function runProbeSteps(
  run: TestRun,
  steps: Step[],
  env: NodeJS.ProcessEnv = {},
): Promise<Program> {
  const program = run.launch("ovela-probe", [], {
    ...env,
    OVELA_PROBE_STEPS: JSON.stringify(steps),
  });
  await program.probe("steps-done");
  const failed = program.probes.filter((p) => p.event === "step-failed");
  if (failed.length > 0) throw new Error(`steps failed: ${JSON.stringify(failed)}`);
  return program;
}

/** The answers to the page's calls, in order. */
export const answers = (p: Program): ProbeEvent[] => p.probes.filter((e) => e.event === "answer");

/** The X window tree. A window that goes away during the walk fails it, so walk again. */
function windowTree(): string {
  for (let attempt = 1; ; attempt++) {
    try {
      return execFileSync("xwininfo", ["-root", "-tree"], {
        encoding: "utf8",
        stdio: ["ignore", "pipe", "pipe"],
      });
    } catch (error) {
      if (attempt >= 5) throw error;
    }
  }
}

/** Top-level X windows whose name is exactly `name`, as xwininfo lists them. */
export function windowsNamed(name: string): { id: string; width: number; height: number }[] {
  const tree = windowTree();
  const out: { id: string; width: number; height: number }[] = [];
  const pattern = /^\s*(0x[0-9a-f]+) "(.*)": \(.*\)\s+(\d+)x(\d+)[+-]/;
  for (const line of tree.split("\n")) {
    const m = pattern.exec(line);
    if (m && m[2] === name) out.push({ id: m[1]!, width: Number(m[3]), height: Number(m[4]) });
  }
  return out;
}

export async function waitFor<T>(
  what: string,
  test: () => T | undefined,
  timeoutMs = 10000,
): Promise<T> {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const found = test();
    if (found !== undefined && found !== false) return found;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

export function xdotool(...args: string[]): string {
  return execFileSync("xdotool", args, { encoding: "utf8" }).trim();
}

export const pause = (ms: number) => new Promise((r) => setTimeout(r, ms));

/**
 * Waits for the visible dialog window titled `title` to show and take the
 * focus, then lets `keys` type into it as a user would.
 */
export async function answerDialog(title: string, keys: () => Promise<void> | void): Promise<void> {
  const window = await waitFor(
    `the dialog "${title}"`,
    () => {
      try {
        return (
          xdotool("search", "--onlyvisible", "--name", `^${title}$`).split("\n")[0] || undefined
        );
      } catch {
        return undefined;
      }
    },
    20000,
  );
  // Keys go to the focused window: wait until the dialog has the focus.
  await waitFor("the dialog to have the focus", () => {
    spawnSync("xdotool", ["windowactivate", window]);
    return spawnSync("xdotool", ["getwindowfocus"], { encoding: "utf8" }).stdout.trim() === window
      ? true
      : undefined;
  });
  // The chooser fills in its entry just after it is shown.
  await pause(1000);
  await keys();
}

/** Types `path` over whatever a save dialog's name entry holds, and confirms it. */
export async function typePathAndSave(path: string): Promise<void> {
  xdotool("key", "ctrl+a");
  xdotool("type", "--delay", "5", path);
  // Let the location entry's completion settle before the Return.
  await pause(500);
  xdotool("key", "Return");
}

/** Declares a handler of `schemes` that appends each address it gets to a file. */
export function fakeHandler(home: Home, schemes: string[]): string {
  const got = join(home.dir, "opened.txt");
  const script = join(home.dir, "fake-handler.sh");
  writeFileSync(script, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${got}'\n`);
  chmodSync(script, 0o755);
  const apps = join(home.env.XDG_DATA_HOME!, "applications");
  mkdirSync(apps, { recursive: true });
  const mime = schemes.map((s) => `x-scheme-handler/${s}`);
  writeFileSync(
    join(apps, "fake-handler.desktop"),
    `[Desktop Entry]\nType=Application\nName=Fake handler\nExec=${script} %u\nMimeType=${mime.join(";")};\n`,
  );
  mkdirSync(home.env.XDG_CONFIG_HOME!, { recursive: true });
  writeFileSync(
    join(home.env.XDG_CONFIG_HOME!, "mimeapps.list"),
    `[Default Applications]\n${mime.map((m) => `${m}=fake-handler.desktop`).join("\n")}\n`,
  );
  return got;
}

/**
 * Bundles a page-side probe (a module under tests/host that imports the
 * front end's own code) into one script for OVELA_PROBE_SCRIPT. Answers the
 * script's path and a function that removes it.
 */
export async function buildProbeScript(
  entry: string,
  name: string,
): Promise<{ script: string; remove: () => void }> {
  const { build } = await import("vite");
  const dir = mkdtempSync(join(tmpdir(), "ovela-probe-script-"));
  await build({
    configFile: false,
    logLevel: "warn",
    envPrefix: "OVELA_",
    // Library mode leaves this to the consumer; the page has no `process`.
    define: { "process.env.NODE_ENV": JSON.stringify("production") },
    build: {
      outDir: dir,
      emptyOutDir: true,
      minify: false,
      lib: { entry, formats: ["iife"], name, fileName: () => "probe.js" },
    },
  });
  return {
    script: join(dir, "probe.js"),
    remove: () => rmSync(dir, { recursive: true, force: true }),
  };
}
