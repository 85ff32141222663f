// The engine origin, checked when the front end loads: a build without a
// usable engine address stops here instead of failing on its first request.

import { buildSettings } from "./buildSettings";

export const ENGINE_ORIGIN_SETTING = "OVELA_ENGINE_ORIGIN";

/** The engine origin from a raw setting: trimmed and without trailing "/"; raises when unusable. */
export function checkEngineOrigin(name: string, value: string | undefined | null): string {
  const text = (value ?? "").trim();
  if (text === "") {
    throw new Error(
      `${name} is not set: this build has no engine URL. Set it when building (see .env.example).`,
    );
  }
  let url: URL;
  try {
    url = new URL(text);
  } catch {
    throw new Error(`${name} is not a valid URL: ${JSON.stringify(text)}`);
  }
  if (url.protocol !== "http:" && url.protocol !== "https:") {
    throw new Error(`${name} must be an HTTP or HTTPS address: ${JSON.stringify(text)}`);
  }
  return text.replace(/\/+$/, "");
}

/** The engine's base address used by every engine request. */
export const engineUrl: string = checkEngineOrigin(
  ENGINE_ORIGIN_SETTING,
  buildSettings.engineOrigin,
);

/** Host and port of an origin, without the scheme (names the cache databases). */
export function originHost(origin: string): string {
  return new URL(origin).host;
}

export const engineHost: string = originHost(engineUrl);
