import { fileURLToPath } from "node:url";
import tailwindcss from "@tailwindcss/vite";
import { build, defineConfig, type Plugin, type Rollup } from "vite";

const webRoot = fileURLToPath(new URL(".", import.meta.url));
const PUSH_WORKER_ENTRY = fileURLToPath(new URL("core/pushWorker.ts", import.meta.url));
const PUSH_WORKER_FILE = "firebase-messaging-sw.js";

/**
 * The push service worker, bundled with the messaging SDK into one classic
 * script at the root of the build, served from the app's own origin.
 */
function pushWorker(): Plugin {
  return {
    name: "ovela-push-worker",
    apply: "build",
    async generateBundle() {
      const result = await build({
        configFile: false,
        root: webRoot,
        logLevel: "warn",
        publicDir: false,
        define: { "process.env.NODE_ENV": JSON.stringify("production") },
        build: {
          write: false,
          target: "es2022",
          minify: true,
          sourcemap: false,
          lib: {
            entry: PUSH_WORKER_ENTRY,
            formats: ["iife"],
            name: "ovelaPushWorker",
            fileName: () => PUSH_WORKER_FILE,
          },
        },
      });
      const outputs = (Array.isArray(result) ? result : [result]) as Rollup.RollupOutput[];
      const chunk = outputs
        .flatMap((o) => o.output)
        .find((o): o is Rollup.OutputChunk => o.type === "chunk" && o.isEntry);
      if (!chunk) this.error("the push worker build produced no script");
      this.emitFile({ type: "asset", fileName: PUSH_WORKER_FILE, source: chunk.code });
    },
  };
}

// The desktop host embeds whatever lands in ../dist, so the build writes there.
export default defineConfig({
  root: webRoot,
  base: "/",
  publicDir: "public",
  envPrefix: "OVELA_",
  plugins: [tailwindcss(), pushWorker()],
  build: {
    outDir: fileURLToPath(new URL("../dist", import.meta.url)),
    emptyOutDir: true,
    target: "es2022",
    sourcemap: false,
    modulePreload: { polyfill: false },
    rolldownOptions: {
      output: {
        // React in a chunk of its own, which the boot page preloads beside
        // the entry script and every lazily loaded screen shares; the push
        // SDK in one that only a build with push configured ever loads.
        codeSplitting: {
          groups: [
            { name: "react", test: /node_modules[\\/](react|react-dom|scheduler)[\\/]/ },
            { name: "push-sdk", test: /node_modules[\\/](firebase|@firebase)[\\/]/ },
          ],
        },
      },
    },
  },
});
