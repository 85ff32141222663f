// What a test against the local service starts from: the clients pointed at
// the service, a fresh seeded state, empty storage and a fresh engine session.

import { beforeEach, inject } from "vitest";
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
