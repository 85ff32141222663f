import { fileURLToPath } from "node:url";
import tailwindcss from "@tailwindcss/vite";
import { defineConfig } from "vite";

const webRoot = fileURLToPath(new URL(".", import.meta.url));

// The desktop host embeds whatever lands in ../dist, so the build writes there.
export default defineConfig({
  root: webRoot,
  base: "/",
  publicDir: "public",
  envPrefix: "OVELA_",
  plugins: [tailwindcss()],
  build: {
    outDir: fileURLToPath(new URL("../dist", import.meta.url)),
    emptyOutDir: true,
    target: "es2022",
    sourcemap: false,
    modulePreload: { polyfill: false },
    rolldownOptions: {
      output: {
        // React in a chunk of its own, which the boot page preloads beside
        // the entry script and every lazily loaded screen shares.
        codeSplitting: {
          groups: [{ name: "react", test: /node_modules[\\/](react|react-dom|scheduler)[\\/]/ }],
        },
      },
    },
  },
});
