import { fileURLToPath } from "node:url";
import { defineConfig } from "vitest/config";

// The host tests share one X display and one session bus: one file at a time.
export default defineConfig({
  root: fileURLToPath(new URL(".", import.meta.url)),
  test: {
    include: ["**/*.test.ts"],
    environment: "node",
    fileParallelism: false,
    testTimeout: 60000,
    hookTimeout: 30000,
  },
});
