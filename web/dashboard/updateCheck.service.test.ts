import { describe, expect, it } from "vitest";
import { useLocalService } from "../../tests/service/vitestHarness";
import { checkForUpdate, type UpdateCheckDeps } from "./updateCheck";

const control = useLocalService();

function deps(platform: UpdateCheckDeps["platform"], running: string): UpdateCheckDeps {
  return {
    platform,
    version: async () => running,
    fetch: (input, init) => fetch(input, init),
    downloads: `${control.origins.app}/downloads`,
  };
}

describe("the release feed of the public site", () => {
  it("offers a newer release's file for the platform", async () => {
    await control.setReleaseVersion("1.5.0");
    const offer = await checkForUpdate(deps(() => "linux", "1.4.0"));
    expect(offer).toEqual({
      platform: "linux",
      current: "1.4.0",
      version: "1.5.0",
      url: `${control.origins.app}/downloads/ovela_1.5.0_amd64.deb`,
    });
    const [request] = await control.waitForRequests({
      origin: "app",
      method: "GET",
      path: "/downloads/latest.json",
    });
    expect(request).toBeDefined();
  });

  it("offers nothing when the feed announces the running version", async () => {
    await control.setReleaseVersion("1.4.0");
    expect(await checkForUpdate(deps(() => "android", "1.4.0"))).toBeNull();
  });

  it("offers nothing when the feed answers an error", async () => {
    await control.script({ origin: "app", path: "/downloads/latest.json", status: 503 });
    expect(await checkForUpdate(deps(() => "windows", "0.1.0"))).toBeNull();
  });
});
