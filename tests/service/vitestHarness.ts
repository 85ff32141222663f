// What a test against the local service starts from: the clients pointed at
// the service, a fresh seeded state, empty storage and a fresh engine session.

import { beforeEach, inject, vi } from "vitest";
import { setClientEnvironment } from "../../web/core/clientEnvironment";
import { EngineClient } from "../../web/core/engineClient";
import { armSessionExpiry, setSessionExpiredHandler } from "../../web/core/appFetch";
import { ServiceControl } from "./controlClient";

export function useLocalService(): ServiceControl {
  const control = new ServiceControl(inject("serviceOrigins"));
  beforeEach(async () => {
    await control.reset();
    setClientEnvironment({
      engineOrigin: control.origins.engine,
      appOrigin: control.origins.app,
      isDesktop: () => false,
    });
    EngineClient.reset();
    setSessionExpiredHandler({ onExpired: () => {} });
    armSessionExpiry();
    localStorage.clear();
  });
  return control;
}

/**
 * Signs a demo member in and points the engine client at their session; the
 * request log starts empty. `onError` receives the client's error toasts.
 */
export async function signedInEngine(control: ServiceControl, email?: string) {
  const who = await control.signIn(email);
  const onError = vi.fn();
  EngineClient.configure(
    { token: who.token, refreshToken: who.refreshToken, space: who.space },
    { onError },
  );
  await control.clearRequests();
  return { who, onError };
}
