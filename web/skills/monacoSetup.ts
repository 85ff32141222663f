// The Monaco build the prompt editor runs on: the editor core and the
// Markdown grammar only, from the app's own files. The wrapper would fetch
// Monaco from a public CDN unless it is handed this module first, and Monaco
// would start its worker from a blob: bootstrap (or on the main thread)
// without a worker factory; both are set here, before any editor mounts.

import { loader } from "@monaco-editor/react";
import * as monaco from "monaco-editor/esm/vs/editor/edcore.main";
import "monaco-editor/esm/vs/basic-languages/markdown/markdown.contribution";
import EditorWorker from "monaco-editor/esm/vs/editor/editor.worker?worker";

declare global {
  interface Window {
    MonacoEnvironment?: { getWorker: (workerId: string, label: string) => Worker };
  }
}

self.MonacoEnvironment = { getWorker: () => new EditorWorker() };
loader.config({ monaco });

export { monaco };
