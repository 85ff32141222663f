// The built page of the signed-in frame served beside the local service,
// and the session keys a sign-in leaves: shared by the frame's browser tests.

import { mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import tailwindcss from "@tailwindcss/vite";
import { build } from "vite";
import type { Browser } from "playwright-core";
import { launchChromium } from "../chromium.mjs";
import { removeDir, serve } from "../harness";
import { ServiceControl } from "../../service/controlClient";
import { startService, type Service } from "../../service/service";

/** Builds the frame page against the service's origins; answers its folder. */
export async function buildFramePage(service: Service): Promise<string> {
  const outDir = mkdtempSync(join(tmpdir(), "ovela-frame-page-"));
  process.env.OVELA_ENGINE_ORIGIN = service.origins.engine;
  process.env.OVELA_APP_ORIGIN = service.origins.app;
  await build({
    configFile: false,
    root: import.meta.dirname,
    envPrefix: "OVELA_",
    logLevel: "warn",
    plugins: [tailwindcss()],
    build: { outDir, emptyOutDir: true, target: "es2022", modulePreload: { polyfill: false } },
  });
  return outDir;
}

/** The session keys a sign-in of `email` leaves in browser storage. */
export async function sessionKeys(
  service: Service,
  email: string,
): Promise<Record<string, string>> {
  const res = await fetch(`${service.origins.app}/api/auth/login`, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({ email, password: "ovela-demo" }),
  });
  const body = (await res.json()) as {
    sessionToken: string;
    user: unknown;
    org: { space_id: string };
    orgs: unknown;
    membership: { ovela_token: string; ovela_refresh_token: string; ovela_agent_id: string };
  };
  return {
    ovela_token: body.membership.ovela_token,
    ovela_refresh: body.membership.ovela_refresh_token,
    ovela_space: body.org.space_id,
    ovela_agent: body.membership.ovela_agent_id,
    ovela_session: body.sessionToken,
    ovela_user: JSON.stringify(body.user),
    ovela_org: JSON.stringify(body.org),
    ovela_orgs: JSON.stringify(body.orgs),
  };
}

/** The local service, the built frame page served beside it, and Chromium. */
export interface FrameSite {
  service: Service;
  control: ServiceControl;
  origin: string;
  browser: Browser;
  close: () => Promise<void>;
}

export async function startFrameSite(): Promise<FrameSite> {
  const service = await startService({ heartbeatMs: 0 });
  let pageDir: string | undefined;
  let site: { origin: string; close: () => Promise<void> } | undefined;
  let browser: Browser | undefined;
  const close = async () => {
    await browser?.close();
    await site?.close();
    await service.close();
    if (pageDir) removeDir(pageDir);
  };
  try {
    pageDir = await buildFramePage(service);
    site = await serve(pageDir);
    browser = await launchChromium();
  } catch (error) {
    await close();
    throw error;
  }
  return {
    service,
    control: new ServiceControl(service.origins),
    origin: site.origin,
    browser,
    close,
  };
}
