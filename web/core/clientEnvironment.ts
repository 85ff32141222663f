// Where the service clients send their requests and which platform they run
// on. The defaults come from the build settings; tests point the clients at a
// local service.

import { buildSettings } from "./buildSettings";
import { engineUrl } from "./engineOrigin";
import { isDesktopShell } from "./platform";

export interface ClientEnvironment {
  /** The engine's base address, without a trailing "/". */
  engineOrigin: string;
  /** The app backend's origin; relative app paths are joined to it. */
  appOrigin: string;
  /** True inside the desktop shell: bearer session token instead of cookies. */
  isDesktop: () => boolean;
}

const defaults: ClientEnvironment = {
  engineOrigin: engineUrl,
  appOrigin: buildSettings.appOrigin,
  isDesktop: isDesktopShell,
};

let current: ClientEnvironment = { ...defaults };

export function clientEnvironment(): Readonly<ClientEnvironment> {
  return current;
}

/** Replaces some of the settings; origins lose their trailing "/". */
export function setClientEnvironment(patch: Partial<ClientEnvironment>): void {
  const next = { ...current, ...patch };
  next.engineOrigin = next.engineOrigin.replace(/\/+$/, "");
  next.appOrigin = next.appOrigin.replace(/\/+$/, "");
  current = next;
}

/** Back to the build's settings (tests). */
export function resetClientEnvironment(): void {
  current = { ...defaults };
}
