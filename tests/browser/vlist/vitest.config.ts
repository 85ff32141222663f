import { fileURLToPath } from "node:url";
import { defineConfig } from "vitest/config";

// The virtual list in a real browser: one Chromium for the suite.
export default defineConfig({
  root: fileURLToPath(new URL(".", import.meta.url)),
  test: {
    include: ["**/*.test.ts"],
    environment: "node",
    testTimeout: 30000,
    hookTimeout: 60000,
  },
});
