// Settings fixed when the front end is built, from OVELA_* environment
// variables. The defaults point at the local demo service on 127.0.0.1, so
// a plain build works against it.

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
}

export type BuildEnv = Partial<Record<string, string | undefined>>;

const LOCAL_ENGINE = "http://127.0.0.1:8787";
const LOCAL_APP = "http://127.0.0.1:8788";

function origin(value: string | undefined, fallback: string): string {
  const text = (value ?? "").trim();
  return (text === "" ? fallback : text).replace(/\/+$/, "");
}

function list(value: string | undefined, fallback: string[]): string[] {
  const text = (value ?? "").trim();
  if (text === "") return fallback;
  return text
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
    engineOrigin: origin(env.OVELA_ENGINE_ORIGIN, LOCAL_ENGINE),
    appOrigin: origin(env.OVELA_APP_ORIGIN, LOCAL_APP),
    publicSiteOrigin: origin(env.OVELA_PUBLIC_SITE_ORIGIN, LOCAL_APP),
    mcpOrigin: origin(env.OVELA_MCP_ORIGIN, LOCAL_ENGINE),
    defaultEngineOrigin: origin(env.OVELA_DEFAULT_ENGINE_ORIGIN, LOCAL_ENGINE),
    engineHosts: list(env.OVELA_ENGINE_HOSTS, ["127.0.0.1"]),
  };
}

export const buildSettings: BuildSettings = readBuildSettings(import.meta.env);
