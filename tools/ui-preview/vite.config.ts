import { fileURLToPath } from "node:url";
import tailwindcss from "@tailwindcss/vite";
import { defineConfig } from "vite";

// A page that shows the UI kit in both themes and editions, for looking at.
// It is never part of the shipped front end (dist/).
export default defineConfig({
  root: fileURLToPath(new URL(".", import.meta.url)),
  base: "/",
  envPrefix: "OVELA_",
  plugins: [tailwindcss()],
  build: {
    outDir: process.env.OVELA_PREVIEW_OUT ?? "/tmp/ovela-ui-preview",
    emptyOutDir: true,
    target: "es2022",
  },
});
