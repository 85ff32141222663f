import { fileURLToPath } from "node:url";
import { defineConfig } from "vitest/config";
import { localBuildSettings } from "../tests/localSettings.mjs";

// The clients and stores against the real local service, started once on
// ephemeral ports. The files share it (and its request log), so they run
// one after another.
export default defineConfig({
  root: fileURLToPath(new URL("..", import.meta.url)),
  test: {
    env: localBuildSettings(),
    include: [
      "web/**/*.service.test.ts",
      "web/**/*.service.test.tsx",
      "tests/service/**/*.test.ts",
    ],
    environment: "jsdom",
    globalSetup: ["tests/service/vitestGlobalSetup.ts"],
    fileParallelism: false,
    restoreMocks: true,
    testTimeout: 10000,
  },
});
