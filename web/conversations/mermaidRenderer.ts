// The diagram library, loaded once on first use, and one queue through
// which every render runs after the previous one. The library is set up
// again only when the theme or the purpose (screen or image) changes.

import type { Mermaid } from "mermaid";

export type DiagramTheme = "dark" | "light";
export type DiagramPurpose = "screen" | "image";

export const SYSTEM_FONT =
  "system-ui, -apple-system, Segoe UI, Roboto, Helvetica, Arial, sans-serif";

let library: Promise<Mermaid> | null = null;
let configured: string | null = null;
let counter = 0;
let queue: Promise<unknown> = Promise.resolve();

function loadLibrary(): Promise<Mermaid> {
  library ??= import("mermaid").then(
    (m) => m.default,
    (error: unknown) => {
      library = null;
      throw error;
    },
  );
  return library;
}

function configure(mermaid: Mermaid, theme: DiagramTheme, purpose: DiagramPurpose): void {
  const key = `${theme}/${purpose}`;
  if (configured === key) return;
  // HTML labels stay off on screen as in the export: labels are SVG text,
  // so the drawing holds no foreign HTML.
  mermaid.initialize({
    startOnLoad: false,
    securityLevel: "strict",
    theme: theme === "dark" ? "dark" : "default",
    fontFamily: purpose === "image" ? SYSTEM_FONT : "inherit",
    htmlLabels: false,
    flowchart: { htmlLabels: false },
  });
  configured = key;
}

/** The SVG text of a diagram, rendered after every render queued before it. */
export function renderDiagram(
  code: string,
  theme: DiagramTheme,
  purpose: DiagramPurpose,
): Promise<string> {
  const run = async () => {
    const mermaid = await loadLibrary();
    configure(mermaid, theme, purpose);
    const id = `mermaid-${++counter}`;
    try {
      const { svg } = await mermaid.render(id, code);
      return svg;
    } finally {
      document.getElementById(`d${id}`)?.remove();
    }
  };
  const result = queue.then(run, run);
  queue = result.catch(() => undefined);
  return result;
}
