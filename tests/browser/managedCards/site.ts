// The build of the managed cards page, with the real style sheet.

import tailwindcss from "@tailwindcss/vite";
import type { ServiceOrigins } from "../../service/service";
import { buildSite } from "../harness";

export const buildManagedCardsPage = (origins: ServiceOrigins): Promise<string> =>
  buildSite(origins, {
    configFile: false,
    root: import.meta.dirname,
    envPrefix: "OVELA_",
    plugins: [tailwindcss()],
    build: { target: "es2022", modulePreload: { polyfill: false } },
  });
