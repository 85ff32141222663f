// Test set-up of the managed-agent clients against the local service: a
// member signed in on the desktop (session token as a bearer token) with the
// engine client on their space, and the restart asker a test installs.

import { afterEach } from "vitest";
import { signedInEngine } from "../../../tests/service/vitestHarness";
import type { ServiceControl } from "../../../tests/service/controlClient";
import { setClientEnvironment } from "../../core/clientEnvironment";
import { setRestartAsker, type RestartAsker } from "../../core/restartConfirm";
import { SESSION_TOKEN_KEY } from "../../core/sessionToken";

export async function signInManaged(control: ServiceControl, email = "alice@northwind.test") {
  const { who } = await signedInEngine(control, email);
  localStorage.setItem(SESSION_TOKEN_KEY, who.sessionToken);
  setClientEnvironment({ isDesktop: () => true });
  return who;
}

let unregister: (() => void) | null = null;

afterEach(() => {
  unregister?.();
  unregister = null;
});

/** Answers restart questions with `asker` until the test ends. */
export function answerRestarts(asker: RestartAsker): void {
  unregister?.();
  unregister = setRestartAsker(asker);
}
