import { fileURLToPath } from "node:url";
import { defineConfig } from "vitest/config";
import { localBuildSettings } from "../localSettings.mjs";

// Browser tests: headless Debian Chromium driven through playwright-core,
// against built test pages and the local service.
export default defineConfig({
  root: fileURLToPath(new URL(".", import.meta.url)),
  test: {
    env: localBuildSettings(),
    include: ["**/*.test.ts"],
    environment: "node",
    fileParallelism: false,
    testTimeout: 30000,
    hookTimeout: 60000,
  },
});
