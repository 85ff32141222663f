// Settings fixed when the front end is built, from OVELA_* environment
// variables. A setting that is not given stays empty: a build never points
// at the local demo service by itself (scripts/run, scripts/test and the
// test harness pass its origins), and one without an engine origin refuses
// to start (engineOrigin.ts).

import type { PushConfig } from "./pushRules";

export const PRODUCT_NAME = "Ovela";

export interface BuildSettings {
  /** The engine's origin ("/v1/spaces/..."). Always HTTP or HTTPS. */
  engineOrigin: string;
  /** The app backend's origin ("/api/..."). */
  appOrigin: string;
  /** The product's public site (release feed, legal pages). */
  publicSiteOrigin: string;
  /** The MCP origin that agents' tools connect to. */
  mcpOrigin: string;
  /** The engine origin the local runner uses when given no --url. */
  defaultEngineOrigin: string;
  /** Engine hosts that belong to the service itself. */
  engineHosts: string[];
  /** The web push project's public settings; empty where there is no push (the desktop). */
  push: PushConfig;
}

export type BuildEnv = Partial<Record<string, string | undefined>>;

function origin(value: string | undefined): string {
  return (value ?? "").trim().replace(/\/+$/, "");
}

function text(value: string | undefined): string {
  return (value ?? "").trim();
}

function list(value: string | undefined): string[] {
  return (value ?? "")
    .split(",")
    .map((item) => item.trim())
    .filter((item) => item !== "");
}

/** Whether an origin may serve as the engine's: only HTTP and HTTPS. */
export function isHttpOrigin(value: string): boolean {
  try {
    const url = new URL(value);
    return url.protocol === "http:" || url.protocol === "https:";
  } catch {
    return false;
  }
}

export function readBuildSettings(env: BuildEnv): BuildSettings {
  return {
    engineOrigin: origin(env.OVELA_ENGINE_ORIGIN),
    appOrigin: origin(env.OVELA_APP_ORIGIN),
    publicSiteOrigin: origin(env.OVELA_PUBLIC_SITE_ORIGIN),
    mcpOrigin: origin(env.OVELA_MCP_ORIGIN),
    defaultEngineOrigin: origin(env.OVELA_DEFAULT_ENGINE_ORIGIN),
    engineHosts: list(env.OVELA_ENGINE_HOSTS),
    push: {
      apiKey: text(env.OVELA_PUSH_API_KEY),
      authDomain: text(env.OVELA_PUSH_AUTH_DOMAIN),
      projectId: text(env.OVELA_PUSH_PROJECT_ID),
      storageBucket: text(env.OVELA_PUSH_STORAGE_BUCKET),
      messagingSenderId: text(env.OVELA_PUSH_MESSAGING_SENDER_ID),
      appId: text(env.OVELA_PUSH_APP_ID),
    },
  };
}

export const buildSettings: BuildSettings = readBuildSettings(import.meta.env);
