// The log viewer benchmark page: "?impl=ours" mounts the real Logs page
// (session from browser storage, as the app root restores it); "?impl=naive"
// mounts a follower that reads the same room stream and appends and renders
// each line as it arrives, with no buffer and no cap. Both record frame
// times and long tasks for the driver (bench/logs.mjs).

import { StrictMode, useEffect, useState } from "react";
import { createRoot } from "react-dom/client";
import { BrowserRouter } from "react-router";
import "../../web/ui/styles.css";
import { AuthProvider } from "../../web/core/AuthProvider";
import { ThemeProvider } from "../../web/shell/ThemeProvider";
import { ToastProvider } from "../../web/ui/ToastProvider";
import LogsPage from "../../web/dashboard/LogsPage";
import { frameTimes } from "../frameTimes";

const params = new URLSearchParams(location.search);
const impl = params.get("impl") ?? "ours";
const room = params.get("room") ?? "";
const engine = import.meta.env.OVELA_ENGINE_ORIGIN as string;

let longTaskMs = 0;
new PerformanceObserver((list) => {
  if (!frameTimes.recording) return;
  for (const entry of list.getEntries()) longTaskMs += entry.duration;
}).observe({ type: "longtask" });

interface NaiveEntry {
  global_index: number;
  payload?: { parts?: { kind?: string; text?: string }[] };
}

let naiveOpen = false;

/** Reads the room stream and renders every line on arrival, newest first, all of them. */
function NaiveFollower() {
  const [rows, setRows] = useState<NaiveEntry[]>([]);
  useEffect(() => {
    const ctrl = new AbortController();
    void (async () => {
      const res = await fetch(`${engine}/v1/spaces/northwind/rooms/${room}/stream`, {
        headers: {
          Authorization: `Bearer ${localStorage.getItem("ovela_token")}`,
          Accept: "text/event-stream",
        },
        signal: ctrl.signal,
      });
      naiveOpen = true;
      const reader = res.body!.getReader();
      const decoder = new TextDecoder();
      let buffer = "";
      for (;;) {
        const { done, value } = await reader.read();
        if (done) break;
        buffer += decoder.decode(value, { stream: true });
        const events = buffer.split("\n\n");
        buffer = events.pop() ?? "";
        for (const event of events) {
          const data = event.split("\n").find((l) => l.startsWith("data: "));
          if (!data) continue;
          const entry = JSON.parse(data.slice(6)) as NaiveEntry;
          setRows((was) => [entry, ...was]);
        }
      }
    })().catch(() => {});
    return () => ctrl.abort();
  }, []);
  return (
    <div style={{ height: "100vh", overflowY: "auto" }}>
      {rows.map((entry) => (
        <div
          key={entry.global_index}
          data-log-line={entry.global_index}
          className="flex h-8 items-center px-3 font-mono text-xs"
        >
          {entry.payload?.parts?.find((p) => p.kind === "text")?.text ?? ""}
        </div>
      ))}
    </div>
  );
}

const bench = {
  impl,
  ready: () => (impl === "naive" ? naiveOpen : !!document.querySelector('[data-live="live"]')),
  start() {
    longTaskMs = 0;
    frameTimes.start();
  },
  stop() {
    return { frames: frameTimes.stop(), longTaskMs };
  },
  /** Resolves with the wall time at which the row of `index` is first painted, or null. */
  paintedAt(index: number, timeoutMs: number): Promise<number | null> {
    const until = performance.now() + timeoutMs;
    return new Promise((done) => {
      const look = () => {
        if (document.querySelector(`[data-log-line="${index}"]`)) done(Date.now());
        else if (performance.now() > until) done(null);
        else requestAnimationFrame(look);
      };
      look();
    });
  },
  domRows: () => document.querySelectorAll("[data-log-line]").length,
};

declare global {
  interface Window {
    logsBench: typeof bench;
  }
}
window.logsBench = bench;

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    {impl === "naive" ? (
      <NaiveFollower />
    ) : (
      <BrowserRouter>
        <ThemeProvider>
          <ToastProvider>
            <AuthProvider>
              <div style={{ height: "100vh" }}>
                <LogsPage />
              </div>
            </AuthProvider>
          </ToastProvider>
        </ThemeProvider>
      </BrowserRouter>
    )}
  </StrictMode>,
);
