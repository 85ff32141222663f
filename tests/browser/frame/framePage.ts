// The built page of the signed-in frame and the session keys a sign-in
// leaves, shared by the browser tests of the frame.

import { mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import tailwindcss from "@tailwindcss/vite";
import { build } from "vite";
import type { Service } from "../../service/service";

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
