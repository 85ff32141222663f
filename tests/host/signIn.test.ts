// Signing in from the real desktop window: the page on app://localhost
// talks to the local service on the origins the front end was built with
// (the defaults: engine 127.0.0.1:8787, app backend 127.0.0.1:8788).

import { execFileSync } from "node:child_process";
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import { startService, type Service } from "../service/service";
import { ServiceControl } from "../service/controlClient";
import { TestRun, waitFor, windowsNamed } from "./harness";
import { signInProbe } from "./signInProbe";

let service: Service;
let control: ServiceControl;
let dir: string;
const run = new TestRun();

beforeAll(async () => {
  service = await startService({ enginePort: 8787, appPort: 8788, heartbeatMs: 0 });
  control = new ServiceControl(service.origins);
  dir = mkdtempSync(join(tmpdir(), "ovela-sign-in-probe-"));
  for (const signIn of [false, true])
    writeFileSync(join(dir, `probe-${signIn}.js`), signInProbe(signIn));
});
afterAll(async () => {
  await service?.close();
  rmSync(dir, { recursive: true, force: true });
});
afterEach(() => run.end());

function launch(signIn: boolean) {
  return run.launch("ovela-probe", [], { OVELA_PROBE_SCRIPT: join(dir, `probe-${signIn}.js`) });
}

// The web view presents its frames on its own time: take pictures of the
// window until one shows something drawn (more than a flat background).
// Set OVELA_SCREENSHOT_DIR to keep the pictures.
async function pictureOfWindow(name: string) {
  const [window] = await waitFor("the window", () => {
    const found = windowsNamed("Ovela");
    return found.length > 0 ? found : undefined;
  });
  const shots = process.env.OVELA_SCREENSHOT_DIR ?? join(run.home.dir, "shots");
  mkdirSync(shots, { recursive: true });
  const file = join(shots, name);
  const take = () => {
    execFileSync("import", ["-window", window!.id, file]);
    const [width, height, spread] = execFileSync(
      "identify",
      ["-format", "%w %h %[fx:standard_deviation]", file],
      { encoding: "utf8" },
    )
      .split(" ")
      .map(Number);
    return { width, height, drawn: spread! > 0.02 };
  };
  const shot = await waitFor(
    `a drawn picture (${name})`,
    () => {
      const taken = take();
      return taken.drawn ? taken : undefined;
    },
    20000,
  );
  expect(shot).toEqual({ width: window!.width, height: window!.height, drawn: true });
}

describe("sign-in in the desktop window", () => {
  it("shows the sign-in screen, drawn in the window", async () => {
    const p = launch(false);
    const ready = await p.probe("login-ready");
    // The shell zooms the web view itself, so the page is not CSS-zoomed.
    expect(ready).toMatchObject({ path: "/login", origin: "app://localhost", zoom: "1" });
    await pictureOfWindow("desktop-login.png");
  });

  it("signs in with e-mail and password against the service and lands on the dashboard", async () => {
    const mark = await control.mark();
    const p = launch(true);
    const signedIn = await p.until("the sign-in to finish", () =>
      p.probes.find((e) => e.event === "signed-in" || e.event === "probe-failed"),
    );
    expect(signedIn).toMatchObject({
      event: "signed-in",
      space: "northwind",
      agent: "nw-alice",
      token: true,
    });
    const [login] = await control.requests({
      origin: "app",
      method: "POST",
      path: "/api/auth/login",
      since: mark,
    });
    expect(login!.headers.origin).toBe("app://localhost");
    expect(login!.status).toBe(200);

    // It lands in the live frame: the sidebar lists the space's channels and
    // people from the store, loaded from the service and kept by the stream.
    const frame = await p.until(
      "the frame",
      () => p.probes.find((e) => e.event === "frame" || e.event === "probe-failed"),
      30000,
    );
    expect(frame, JSON.stringify(frame)).toMatchObject({ event: "frame" });
    for (const name of ["Northwind Labs", "general", "engineering", "design"]) {
      expect(frame.text).toContain(name);
    }
    const streams = await control.requests({
      origin: "engine",
      method: "GET",
      path: "/v1/spaces/northwind/stream*",
      since: mark,
    });
    expect(streams).not.toEqual([]);
    await pictureOfWindow("desktop-frame.png");
  });
});
