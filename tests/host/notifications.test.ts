// Desktop notifications from the page through a stand-in notification
// service on the session bus, and the click that comes back.

import { afterEach, describe, expect, it } from "vitest";
import { join } from "node:path";
import { answers, IDENTIFIER, runProbeSteps, TestRun } from "./harness";

const run = new TestRun();
afterEach(() => run.end());

describe("notifications", () => {
  it("shows title, body and the resource icon, and a click reaches the page", async () => {
    const stub = run.launch("bus-name-stub", ["--notifications"]);
    await stub.until("the stub to own the name", () => stub.stdout.includes("owned") || undefined);
    // Where the shell puts the embedded icon when there is no installed one.
    const iconPath = join(run.home.env.XDG_CACHE_HOME!, IDENTIFIER, "resources", "ovela-icon.png");
    const p = await runProbeSteps(run, [
      {
        invoke: "plugin:path|resolve_directory",
        args: { directory: "resource", path: "ovela-icon.png" },
      },
      { invoke: "plugin:notification|is_permission_granted" },
      { invoke: "plugin:notification|request_permission" },
      { listen: "notification://action" },
      {
        invoke: "plugin:notification|notify",
        args: { options: { title: "Ada Lovelace", body: "Lunch at one?", icon: iconPath } },
      },
    ]);
    const [resolved, granted, requested, sent] = answers(p);
    expect(resolved!.ok).toBe(iconPath);
    expect(granted!.ok).toBe(true);
    expect(requested!.ok).toBe("granted");
    expect(sent!.ok).toBe(7);
    const shown = await stub.until("the notification at the service", () =>
      stub.stdout.find((l) => l.startsWith("notify ")),
    );
    expect(shown).toBe(`notify ${iconPath}\tAda Lovelace\tLunch at one?`);
    const click = await p.until("the click in the page", () =>
      p.probes.find((e) => e.event === "shell-event" && e.name === "notification://action"),
    );
    expect(click.payload).toEqual({ id: 7, action: "default" });
  });

  it("sends the body as text, never as markup the service would draw", async () => {
    const stub = run.launch("bus-name-stub", ["--notifications"]);
    await stub.until("the stub to own the name", () => stub.stdout.includes("owned") || undefined);
    const body = `1 < 2 & <a href="https://x.test">link</a> <img src='file:///etc/hostname'>`;
    const p = await runProbeSteps(run, [
      { invoke: "plugin:notification|notify", args: { options: { title: "Tom & Jerry", body } } },
    ]);
    expect(answers(p)[0]!.ok).toBe(7);
    const shown = await stub.until("the notification at the service", () =>
      stub.stdout.find((l) => l.startsWith("notify ")),
    );
    expect(shown).toBe(
      "notify \tTom & Jerry\t1 &lt; 2 &amp; &lt;a href=&quot;https://x.test&quot;&gt;link&lt;/a&gt; " +
        "&lt;img src=&apos;file:///etc/hostname&apos;&gt;",
    );
  });

  it("answers a clear error when there is no session bus, and refuses a notification without a title", async () => {
    const p = await runProbeSteps(
      run,
      [
        { invoke: "plugin:notification|notify", args: { options: { title: "t", body: "b" } } },
        { invoke: "plugin:notification|notify", args: { options: { body: "b" } } },
      ],
      { DBUS_SESSION_BUS_ADDRESS: "unix:path=/nonexistent/ovela-test-bus" },
    );
    const [noBus, noTitle] = answers(p);
    expect(noBus).toMatchObject({ kind: "failed" });
    expect(noBus!.error).toContain("no notification service");
    expect(noTitle).toMatchObject({ kind: "invalid" });
  });
});
