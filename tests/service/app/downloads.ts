// The public site's release feed, which the local service serves on the app
// origin (the default public site). Tests set the version it announces through
// the control interface; the files follow the release's naming.

import { json, type Router } from "../http";
import type { Service } from "../service";

export const DEFAULT_RELEASE_VERSION = "1.4.0";

export function releaseFeed(version: string) {
  return {
    version,
    released_at: "2026-12-01T09:00:00Z",
    platforms: {
      windows: { version, file: `Ovela_${version}_x64-setup.exe` },
      macos: { version, file: `Ovela_${version}_universal.dmg` },
      linux: { version, file: `ovela_${version}_amd64.deb` },
      android: { version, file: `ovela-${version}.apk` },
    },
  };
}

export function registerDownloads(router: Router, svc: Service): void {
  router.get("/downloads/latest.json", () => json(200, releaseFeed(svc.releaseVersion)));
}
