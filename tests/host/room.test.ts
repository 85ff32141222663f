// A room in the real desktop window against the local service: a link in a
// message opens in the desktop's handler while the window stays on the
// room, and a diagram's "PNG" goes through the save dialog into the file the
// member picked.

import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import { startService, type Service } from "../service/service";
import { ServiceControl } from "../service/controlClient";
import {
  answerDialog,
  fakeHandler,
  pause,
  TestRun,
  typePathAndSave,
  waitFor,
  windowsNamed,
} from "./harness";
import { probeHelpers, probeSignIn } from "./signInProbe";

const LINK = "https://docs.example.org/releases/0.2/notes";

// Runs on the page's first load: signs in, opens "general" and clicks the
// link in the newest message, then opens "design" and presses the diagram's
// "PNG"; it reports each stage.
const PROBE = `(() => {
${probeHelpers(30000)}
  const row = (text) => [...document.querySelectorAll("[data-tab-pane]:not([inert]) [data-message-row]")]
    .find((r) => r.textContent.includes(text));
  // In-app navigation, as the router follows the history.
  const go = (path) => {
    history.pushState({ idx: (history.state?.idx ?? 0) + 1, key: path, usr: null }, "", path);
    dispatchEvent(new PopStateEvent("popstate", { state: history.state }));
  };
  (async () => {
    try {
      if (!location.pathname.startsWith("/dashboard")) {
${probeSignIn("alice@northwind.test")}
      }
      go("/dashboard/rooms/general");
      const link = await until(() => row("release notes draft")?.querySelector('a[href="${LINK}"]'), "the link");
      link.click();
      // Give a wrongly followed link time to move the page.
      await new Promise((done) => setTimeout(done, 1500));
      post({ event: "link-clicked", path: location.pathname, origin: location.origin,
        linkShown: document.querySelector('a[href="${LINK}"]') !== null });

      go("/dashboard/rooms/design");
      (await until(() => row("The release flow"), "the diagram's message")).scrollIntoView();
      const button = await until(() => row("The release flow")?.querySelector('button[title="Download as PNG"]'), "the PNG button");
      button.click();
      post({ event: "png-pressed" });
      await until(() => [...document.querySelectorAll("[data-mermaid]")].some((d) => d.textContent.includes("Saved")), "Saved");
      post({ event: "png-saved", path: location.pathname });
    } catch (error) {
      post({ event: "probe-failed", error: String(error), path: location.pathname,
        rows: document.querySelectorAll("[data-message-row]").length,
        panes: document.querySelectorAll("[data-tab-pane]").length,
        text: document.body.innerText.slice(0, 400) });
    }
  })();
})();`;

let service: Service;
let control: ServiceControl;
let dir: string;
let script: string;
const run = new TestRun();

beforeAll(async () => {
  service = await startService({ enginePort: 8787, appPort: 8788, heartbeatMs: 0 });
  control = new ServiceControl(service.origins);
  dir = mkdtempSync(join(tmpdir(), "ovela-room-probe-"));
  script = join(dir, "probe.js");
  writeFileSync(script, PROBE);
});
afterAll(async () => {
  await service?.close();
  rmSync(dir, { recursive: true, force: true });
});
afterEach(() => run.end());

describe("a room in the desktop window", () => {
  it("opens a message's link in the desktop's handler, then saves a diagram as PNG", async () => {
    await control.reset();
    await control.post({
      room: "general",
      sender: "nw-bruno",
      text: `The release notes draft: ${LINK}`,
    });
    const opened = fakeHandler(run.home, ["https", "http"]);
    const p = run.launch("ovela-probe", [], { OVELA_PROBE_SCRIPT: script });
    const stage = (event: string) =>
      p.until(
        event,
        () => p.probes.find((e) => e.event === event || e.event === "probe-failed"),
        40000,
      );

    const clicked = await stage("link-clicked");
    expect(clicked, JSON.stringify(clicked)).toMatchObject({
      event: "link-clicked",
      path: "/dashboard/rooms/general",
      origin: "app://localhost",
      linkShown: true,
    });
    const got = await waitFor("the link at the handler", () =>
      existsSync(opened) ? readFileSync(opened, "utf8").trim() : undefined,
    );
    expect(got).toBe(LINK);
    expect(windowsNamed("Ovela")).toHaveLength(1);

    const pressed = await stage("png-pressed");
    expect(pressed, JSON.stringify(pressed)).toMatchObject({ event: "png-pressed" });
    const file = join(run.home.dir, "release-flow.png");
    await answerDialog("Save", () => typePathAndSave(file));
    const saved = await stage("png-saved");
    expect(saved, JSON.stringify(saved)).toMatchObject({
      event: "png-saved",
      path: "/dashboard/rooms/design",
    });
    await pause(200);
    const bytes = readFileSync(file);
    expect([...bytes.subarray(0, 8)]).toEqual([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
    expect(bytes.length).toBeGreaterThan(1000);
  });
});
