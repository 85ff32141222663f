// A "mermaid" code fence drawn as a diagram, 250 ms after the code or the
// theme last changed, with copying and saving as PNG. The one component that
// sets inner HTML: the SVG the diagram library made itself (strict security
// level, no HTML labels).

import { useEffect, useRef, useState } from "react";
import { saveDialog, writeFile } from "../core/desktopFiles";
import { logger } from "../core/logger";
import { isDesktopShell } from "../core/platform";
import { cx } from "../ui/styleClasses";
import { renderDiagram } from "./mermaidRenderer";
import { useDocumentTheme } from "./useDocumentTheme";

export const DIAGRAM_DEBOUNCE_MS = 250;
export const EXPORT_STATUS_MS = 1800;
export const DOWNLOAD_REVOKE_MS = 10000;

type View =
  | { state: "empty" }
  | { state: "waiting" }
  | { state: "drawn"; svg: string }
  | { state: "error"; message: string };

function errorText(error: unknown): string {
  const message = error instanceof Error ? error.message : String(error);
  return message.split("\n").slice(0, 3).join(" ");
}

async function copyPng(blob: Blob): Promise<boolean> {
  if (typeof ClipboardItem === "undefined" || !navigator.clipboard?.write) return false;
  try {
    await navigator.clipboard.write([new ClipboardItem({ "image/png": blob })]);
    return true;
  } catch {
    return false;
  }
}

async function savePng(blob: Blob, name: string): Promise<boolean> {
  if (isDesktopShell()) {
    const path = await saveDialog({
      defaultPath: name,
      filters: [{ name: "PNG image", extensions: ["png"] }],
    });
    if (path === null) return false;
    await writeFile(path, new Uint8Array(await blob.arrayBuffer()));
    return true;
  }
  const address = URL.createObjectURL(blob);
  const link = document.createElement("a");
  link.href = address;
  link.download = name;
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(address), DOWNLOAD_REVOKE_MS);
  return true;
}

export interface MermaidViewProps {
  code: string;
  className?: string;
}

export function MermaidView({ code, className }: MermaidViewProps) {
  const theme = useDocumentTheme();
  const [view, setView] = useState<View>(() =>
    code.trim() === "" ? { state: "empty" } : { state: "waiting" },
  );
  const [busy, setBusy] = useState<"copy" | "save" | null>(null);
  const [status, setStatus] = useState<string | null>(null);
  const statusTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);

  useEffect(() => {
    if (code.trim() === "") {
      setView({ state: "empty" });
      return;
    }
    let current = true;
    setView((old) => (old.state === "drawn" ? old : { state: "waiting" }));
    const timer = setTimeout(() => {
      renderDiagram(code, theme, "screen").then(
        (svg) => current && setView({ state: "drawn", svg }),
        (error: unknown) => current && setView({ state: "error", message: errorText(error) }),
      );
    }, DIAGRAM_DEBOUNCE_MS);
    return () => {
      current = false;
      clearTimeout(timer);
    };
  }, [code, theme]);

  useEffect(() => () => clearTimeout(statusTimer.current), []);

  const show = (text: string) => {
    setStatus(text);
    clearTimeout(statusTimer.current);
    statusTimer.current = setTimeout(() => setStatus(null), EXPORT_STATUS_MS);
  };

  const exportPng = async (kind: "copy" | "save") => {
    setBusy(kind);
    try {
      const [{ svgToPng, diagramFileName }, svg] = await Promise.all([
        import("./diagramPng"),
        renderDiagram(code, theme, "image"),
      ]);
      const blob = await svgToPng(svg, theme);
      if (kind === "copy") show((await copyPng(blob)) ? "Copied" : "Couldn't copy here");
      else if (await savePng(blob, diagramFileName())) show("Saved");
    } catch (error) {
      logger.warn("mermaid", "PNG export failed:", error);
      show("Couldn't make the PNG");
    } finally {
      setBusy(null);
    }
  };

  const buttonClass =
    "inline-flex h-6 items-center rounded-md px-2 text-[11px] font-medium text-ink-2 outline-none hover:bg-(--bg-hover) hover:text-ink focus-visible:ring-2 focus-visible:ring-ink disabled:opacity-50";

  return (
    <div
      data-mermaid=""
      className={cx(
        "doc-mermaid-view my-2 rounded-xl border border-line bg-surface p-2",
        className,
      )}
    >
      {view.state === "drawn" && (
        <div className="flex items-center justify-end gap-1" data-mermaid-actions="">
          {status && (
            <span role="status" className="mr-auto text-[11px] text-ink-2">
              {status}
            </span>
          )}
          <button
            type="button"
            title="Copy as PNG"
            disabled={busy !== null}
            className={buttonClass}
            onClick={() => void exportPng("copy")}
          >
            {busy === "copy" ? "Copying…" : "Copy"}
          </button>
          <button
            type="button"
            title="Download as PNG"
            disabled={busy !== null}
            className={buttonClass}
            onClick={() => void exportPng("save")}
          >
            {busy === "save" ? "Saving…" : "PNG"}
          </button>
        </div>
      )}
      {view.state === "empty" && <p className="text-sm text-ink-2">Empty diagram</p>}
      {view.state === "waiting" && <p className="text-sm text-ink-2">Drawing diagram…</p>}
      {view.state === "error" && (
        <p role="alert" className="text-sm text-bad">
          The diagram has an error: {view.message}
        </p>
      )}
      {view.state === "drawn" && (
        <div
          data-mermaid-svg=""
          className="overflow-x-auto [&_svg]:mx-auto [&_svg]:h-auto [&_svg]:max-w-full"
          dangerouslySetInnerHTML={{ __html: view.svg }}
        />
      )}
    </div>
  );
}
