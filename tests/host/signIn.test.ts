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

// Fills and submits the e-mail form as typing would (through the input's own
// value setter, so the screen's state follows), then reports where it lands.
const PROBE = (signIn: boolean) => `(() => {
  const post = (m) => window.webkit.messageHandlers.ovelaProbe.postMessage(JSON.stringify(m));
  const until = (test, what) => new Promise((done, fail) => {
    const began = Date.now();
    const tick = () => {
      const found = test();
      if (found) return done(found);
      if (Date.now() - began > 20000) return fail(new Error("no " + what));
      setTimeout(tick, 50);
    };
    tick();
  });
  // The push module's warnings, from before the sign-in on.
  const pushWarnings = [];
  const warn = console.warn.bind(console);
  console.warn = (...values) => {
    if (String(values[0]).startsWith("[firebase]")) pushWarnings.push(String(values[0]));
    warn(...values);
  };
  const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set;
  const fill = (input, value) => {
    setValue.call(input, value);
    input.dispatchEvent(new Event("input", { bubbles: true }));
  };
  (async () => {
    try {
      const email = await until(() => document.querySelector('input[name="email"]'), "sign-in form");
      await document.fonts.ready;
      await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
      post({ event: "login-ready", path: location.pathname, origin: location.origin,
        zoom: getComputedStyle(document.documentElement).zoom });
      if (!${signIn}) return;
      fill(email, "alice@northwind.test");
      fill(document.querySelector('input[name="password"]'), "ovela-demo");
      [...document.querySelectorAll("button")].find((b) => b.textContent === "Sign in").click();
      await until(() => location.pathname.startsWith("/dashboard"), "dashboard");
      post({
        event: "signed-in",
        path: location.pathname,
        space: localStorage.getItem("ovela_space"),
        agent: localStorage.getItem("ovela_agent"),
        token: localStorage.getItem("ovela_token") !== null,
      });
      // The frame: the sidebar filled from the live room list. The window
      // opens at 800 x 600, a narrow layout, where the sidebar is a drawer.
      // The frame closes the drawer whenever its address changes, which it
      // may still do while it settles, so a press lost that way is made again.
      let pressed = 0;
      const sidebar = await until(() => {
        const nav = document.querySelector('nav[aria-label="Sidebar"]');
        if (nav) return nav.textContent.includes("engineering") ? nav : null;
        const opener = document.querySelector('button[aria-label="Open navigation"]');
        if (opener && Date.now() - pressed > 1000) {
          pressed = Date.now();
          opener.click();
        }
        return null;
      }, "the frame's sidebar with the space's channels");
      await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
      post({ event: "frame", text: sidebar.textContent.slice(0, 2000) });
      await until(() => pushWarnings.length > 0, "the push module's warning");
      await new Promise((done) => setTimeout(done, 500));
      post({
        event: "push",
        warnings: pushWarnings,
        workers: navigator.serviceWorker
          ? (await navigator.serviceWorker.getRegistrations()).length
          : 0,
        sdkFiles: performance
          .getEntriesByType("resource")
          .map((e) => e.name)
          .filter((name) => /push-?sdk|firebase-messaging-sw/i.test(name)),
      });
    } catch (error) {
      post({ event: "probe-failed", error: String(error), text: document.body.innerText.slice(0, 400) });
    }
  })();
})();`;

let service: Service;
let control: ServiceControl;
let dir: string;
const run = new TestRun();

beforeAll(async () => {
  service = await startService({ enginePort: 8787, appPort: 8788, heartbeatMs: 0 });
  control = new ServiceControl(service.origins);
  dir = mkdtempSync(join(tmpdir(), "ovela-sign-in-probe-"));
  for (const signIn of [false, true]) writeFileSync(join(dir, `probe-${signIn}.js`), PROBE(signIn));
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

    // The desktop build has no push: one warning, no worker, no SDK, no token.
    const push = await p.until("the push report", () =>
      p.probes.find((e) => e.event === "push" || e.event === "probe-failed"),
    );
    expect(push).toMatchObject({
      event: "push",
      warnings: ["[firebase] Firebase not configured. Push notifications disabled."],
      workers: 0,
      sdkFiles: [],
    });
    expect(
      await control.requests({
        origin: "app",
        method: "POST",
        path: "/api/me/push-token",
        since: mark,
      }),
    ).toEqual([]);
  });
});
