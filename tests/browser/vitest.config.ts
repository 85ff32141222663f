import { fileURLToPath } from "node:url";
import { defineConfig } from "vitest/config";

// Browser tests: Chromium against the built test page and the local service.
export default defineConfig({
  root: fileURLToPath(new URL(".", import.meta.url)),
  test: {
    include: ["**/*.test.ts"],
    environment: "node",
    fileParallelism: false,
    testTimeout: 20000,
    hookTimeout: 60000,
  },
});
