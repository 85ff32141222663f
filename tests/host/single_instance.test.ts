// One instance per user: a second launch hands its arguments to the running
// one over the session bus and ends; its link reaches the running page; the
// running window comes forward.

import { execFileSync } from "node:child_process";
import { afterEach, describe, expect, it } from "vitest";
import { BUS_NAME, OBJECT_PATH, TestRun, waitFor, windowsNamed, type Program } from "./harness";

const NEW_URL = "deep-link://new-url";

const run = new TestRun();
afterEach(() => run.end());
const launch = run.launch.bind(run);

/** A running instance whose page listens for new links. */
async function runningInstance(): Promise<Program> {
  const p = launch("ovela-probe", [], { OVELA_PROBE_STEPS: JSON.stringify([{ listen: NEW_URL }]) });
  await p.probe("listening");
  return p;
}

const linkEvents = (p: Program) =>
  p.probes.filter((e) => e.event === "shell-event" && e.name === NEW_URL).map((e) => e.payload);

function activeWindow(): number | undefined {
  try {
    const out = execFileSync("xdotool", ["getactivewindow"], {
      encoding: "utf8",
      stdio: ["ignore", "pipe", "ignore"],
    });
    return Number(out.trim());
  } catch {
    return undefined; // nothing active
  }
}

describe("second launch", () => {
  it("hands one ovela link to the running page and exits with 0 without a window of its own", async () => {
    const first = await runningInstance();
    const second = launch("ovela", ["ovela://room/r1"]);
    expect(await second.exited).toBe(0);
    // It never got as far as the setup step: no log records at all.
    expect(second.stdout).toEqual([]);
    await first.until("the new link", () => linkEvents(first).length > 0 || undefined);
    expect(linkEvents(first)).toEqual([["ovela://room/r1"]]);
    expect(windowsNamed("Ovela")).toHaveLength(1);
  });

  it("changes no link for two arguments, another scheme, an unparsable text or none", async () => {
    const first = await runningInstance();
    const cases = [
      ["ovela://room/r1", "ovela://room/r2"],
      ["https://example.org/room/r1"],
      ["not a link"],
      [],
    ];
    for (const args of cases) expect(await launch("ovela", args).exited).toBe(0);
    // Hand-overs are taken in order: once this link arrives, none came before it.
    expect(await launch("ovela", ["ovela://thread/t9"]).exited).toBe(0);
    await first.until("the last link", () => linkEvents(first).length > 0 || undefined);
    expect(linkEvents(first)).toEqual([["ovela://thread/t9"]]);
  });

  it("refuses a handed-over link longer than 8 KB and records only its length", async () => {
    const first = await runningInstance();
    const long = "ovela://room/" + "x".repeat(100_000);
    expect(await launch("ovela", [long]).exited).toBe(0);
    expect(await launch("ovela", ["ovela://room/after"]).exited).toBe(0);
    await first.until("the last link", () => linkEvents(first).length > 0 || undefined);
    expect(linkEvents(first)).toEqual([["ovela://room/after"]]);
    const record = first.stdout.find((l) => l.includes("refused a link of"));
    expect(record).toMatch(
      /\[WARN\] refused a link of 100013 bytes: a link may hold at most 8192$/,
    );
    expect(first.stdout.join("\n")).not.toContain("xxxxxxxx");
  });

  it("finds the running instance's object at the path derived from the bus name", async () => {
    await runningInstance();
    const xml = execFileSync(
      "gdbus",
      ["introspect", "--session", "--dest", BUS_NAME, "--object-path", OBJECT_PATH],
      { encoding: "utf8" },
    );
    expect(xml).toContain("interface org.SingleInstance.DBus");
    expect(xml).toMatch(/ExecuteCallback\(in\s+as argv,\s+in\s+s cwd\)/);
  });

  it("exits with 101 and says why when the owner of the name does not take the hand-over", async () => {
    const stub = launch("bus-name-stub", [BUS_NAME]);
    await stub.until("the stub to own the name", () => stub.stdout.includes("owned") || undefined);
    const second = launch("ovela", ["ovela://room/r1"]);
    expect(await second.exited).toBe(101);
    expect(second.stderr).toContain("failed to forward arguments to the running instance: ");
    expect(windowsNamed("Ovela")).toHaveLength(0);
  });

  it.each(["unix:path=/nonexistent/ovela-test-bus", "not-a-bus-address"])(
    "with the session bus address %j every launch opens its own window",
    async (address) => {
      const env = { DBUS_SESSION_BUS_ADDRESS: address };
      launch("ovela", [], env);
      launch("ovela", [], env);
      await waitFor("two windows", () => windowsNamed("Ovela").length === 2 || undefined, 20000);
      for (const p of run.launched) expect(p.stderr).not.toContain("failed to forward");
    },
  );

  it("brings a minimised window back to the front", async () => {
    const first = launch("ovela");
    await first.until("the page", () => first.stdout.some((l) => l.includes("page loaded")));
    const [window] = windowsNamed("Ovela");
    const id = Number(window!.id);
    await waitFor("the window to be active", () => activeWindow() === id || undefined);
    execFileSync("xdotool", ["windowminimize", String(id)]);
    await waitFor("the window to be minimised", () => activeWindow() !== id || undefined);

    expect(await launch("ovela").exited).toBe(0);
    await waitFor("the window to be active again", () => activeWindow() === id || undefined);
  });
});

describe("first launch", () => {
  it.each([
    [["ovela://room/r1"], ["ovela://room/r1"]],
    [["ovela://room/r1", "--verbose"], []],
    [["mailto:someone@example.org"], []],
    [[], []],
  ])("with arguments %j starts with the current link %j", async (args, current) => {
    const p = launch("ovela-probe", args, {
      OVELA_PROBE_STEPS: JSON.stringify([{ invoke: "plugin:deep-link|get_current" }]),
    });
    const answer = await p.probe("answer");
    expect(answer).toMatchObject({ key: "plugin:deep-link|get_current", ok: current });
  });
});
