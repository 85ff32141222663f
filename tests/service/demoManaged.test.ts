// The demo service offers managed agents in every space, so Harbor Goods'
// Settings page has its sections; the default service keeps Harbor's server
// without them (503), as the early-access landing needs.

import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { ServiceControl } from "./controlClient";
import { startService, type Service } from "./service";

async function harborOverview(service: Service): Promise<{ status: number; body: unknown }> {
  const control = new ServiceControl(service.origins);
  const dana = await control.signIn("dana@harbor.test");
  const res = await fetch(`${service.origins.app}/api/managed`, {
    headers: { Authorization: `Bearer ${dana.sessionToken}` },
  });
  return { status: res.status, body: await res.json() };
}

describe("managed agents in Harbor Goods", () => {
  let demo: Service;
  let plain: Service;

  beforeAll(async () => {
    demo = await startService({ managedInEverySpace: true });
    plain = await startService();
  });

  afterAll(async () => {
    await demo?.close();
    await plain?.close();
  });

  it("are offered by the demo service and by no default one", async () => {
    // Dana owns Harbor: she may manage its connections.
    expect(await harborOverview(demo)).toMatchObject({ status: 200, body: { can_manage: true } });
    expect((await harborOverview(plain)).status).toBe(503);
  });
});
