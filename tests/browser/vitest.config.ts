import { fileURLToPath } from "node:url";
import { defineConfig } from "vitest/config";

// Browser tests: headless Debian Chromium driven through playwright-core.
export default defineConfig({
  root: fileURLToPath(new URL(".", import.meta.url)),
  test: {
    include: ["**/*.test.ts"],
    environment: "node",
    testTimeout: 30000,
    hookTimeout: 30000,
  },
});
