import { buildSettings } from "./buildSettings";

/** The host part of an origin (host and port, no scheme); the text itself when it is no URL. */
export function originHost(origin: string): string {
  try {
    return new URL(origin).host;
  } catch {
    return origin;
  }
}

/** The engine's host, which also names the member's cache databases. */
export function engineHost(): string {
  return originHost(buildSettings.engineOrigin);
}
