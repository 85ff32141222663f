// The skill editor in the real desktop window: the code editor and its
// worker run from app://localhost under the host's content security policy,
// with no violation and nothing fetched from any other origin.

import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import { startService, type Service } from "../service/service";
import { TestRun } from "./harness";
import { probeHelpers } from "./signInProbe";

// Runs on every load of the page: signs in on the sign-in screen, then opens
// a skill; on the skill's page it reports the editor, its workers, the
// resources fetched and any policy violation.
const PROBE = `(() => {
${probeHelpers(30000)}
  document.addEventListener("securitypolicyviolation", (e) =>
    post({ event: "csp", directive: e.violatedDirective, blocked: e.blockedURI, path: location.pathname, source: e.sourceFile, line: e.lineNumber, sample: e.sample }));
  const Native = window.Worker;
  window.Worker = class extends Native {
    constructor(url, options) {
      super(url, options);
      post({ event: "worker", url: new URL(String(url), location.href).href });
    }
  };

  (async () => {
    try {
      if (location.pathname.startsWith("/dashboard/skills/")) {
        const lines = await until(() => {
          const found = document.querySelector(".monaco-editor .view-lines");
          return found && /Code.review/.test(found.textContent) ? found : null;
        }, "the code editor with the prompt");
        // Markdown tokens: the grammar ran.
        const tokens = lines.querySelectorAll("span[class^='mtk']").length;
        await new Promise((done) => setTimeout(done, 1500));
        post({
          event: "editor",
          origin: location.origin,
          tokens,
          resources: performance.getEntriesByType("resource").map((r) => r.name),
        });
        return;
      }
      if (location.pathname.startsWith("/dashboard")) {
        location.assign("/dashboard/skills/skill-code-review");
        return;
      }
      const email = await until(() => document.querySelector('input[name="email"]'), "sign-in form");
      fill(email, "alice@northwind.test");
      fill(document.querySelector('input[name="password"]'), "ovela-demo");
      [...document.querySelectorAll("button")].find((b) => b.textContent === "Sign in").click();
      await until(() => location.pathname.startsWith("/dashboard"), "dashboard");
      location.assign("/dashboard/skills/skill-code-review");
    } catch (error) {
      post({ event: "probe-failed", error: String(error), text: document.body.innerText.slice(0, 400) });
    }
  })();
})();`;

let service: Service;
let dir: string;
const run = new TestRun();

beforeAll(async () => {
  service = await startService({ enginePort: 8787, appPort: 8788, heartbeatMs: 0 });
  dir = mkdtempSync(join(tmpdir(), "ovela-skill-editor-probe-"));
  writeFileSync(join(dir, "probe.js"), PROBE);
});
afterAll(async () => {
  await service?.close();
  rmSync(dir, { recursive: true, force: true });
});
afterEach(() => run.end());

describe("the skill editor in the desktop window", () => {
  it("runs the code editor and its worker from the app's own files under the policy", async () => {
    const p = run.launch("ovela-probe", [], { OVELA_PROBE_SCRIPT: join(dir, "probe.js") });
    const editor = await p.until(
      "the skill editor",
      () => p.probes.find((e) => e.event === "editor" || e.event === "probe-failed"),
      60000,
    );
    expect(editor, JSON.stringify(editor)).toMatchObject({
      event: "editor",
      origin: "app://localhost",
    });
    expect(editor.tokens as number).toBeGreaterThan(0);
    const own = ["app://localhost/", ...Object.values(service.origins)];
    const foreign = (editor.resources as string[]).filter(
      (url) => !own.some((origin) => url.startsWith(origin)),
    );
    expect(foreign).toEqual([]);
    const workers = p.probes.filter((e) => e.event === "worker").map((e) => e.url as string);
    expect(workers.length).toBeGreaterThan(0);
    for (const url of workers) expect(url).toMatch(/^app:\/\/localhost\/assets\/editor\.worker-/);
    // The probe build itself adds one inline script per load to check that the
    // policy blocks it; that one comes from the injected user script.
    const violations = p.probes.filter((e) => e.event === "csp" && e.source !== "user-script");
    expect(violations).toEqual([]);
  });
});
