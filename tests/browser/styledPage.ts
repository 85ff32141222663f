// Test pages built with the app's real style sheet (Tailwind), each from
// its own folder under tests/browser.

import tailwindcss from "@tailwindcss/vite";
import type { ServiceOrigins } from "../service/service";
import { buildSite } from "./harness";

/** Builds the styled test page in `tests/browser/<folder>`; answers the built folder. */
export function buildStyledPage(folder: string, origins: ServiceOrigins): Promise<string> {
  return buildSite(origins, {
    configFile: false,
    root: `${import.meta.dirname}/${folder}`,
    envPrefix: "OVELA_",
    plugins: [tailwindcss()],
    build: { target: "es2022", modulePreload: { polyfill: false } },
  });
}
