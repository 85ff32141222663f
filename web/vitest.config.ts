import { fileURLToPath } from "node:url";
import { configDefaults, defineConfig } from "vitest/config";
import { localBuildSettings } from "../tests/localSettings.mjs";

// Unit tests of pure pieces. Tests against the local service have their own
// configuration (vitest.service.config.ts).
export default defineConfig({
  root: fileURLToPath(new URL(".", import.meta.url)),
  test: {
    env: localBuildSettings(),
    include: ["**/*.test.ts", "**/*.test.tsx", "../bench/*.test.ts"],
    exclude: [...configDefaults.exclude, "**/*.service.test.ts", "**/*.service.test.tsx"],
    environment: "jsdom",
    setupFiles: ["./vitest.setup.ts"],
    restoreMocks: true,
  },
});
