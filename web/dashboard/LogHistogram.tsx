// The 30-bar histogram over the chosen range: the server's count when it can
// count for the filter (ranges of 24 hours and more), else the loaded lines'.

import { useEffect, useState } from "react";
import { logger } from "../core/logger";
import { cx } from "../ui/styleClasses";
import {
  HISTOGRAM_BUCKETS,
  histogramBars,
  serverHistogramLevels,
  type LogFilter,
  type LogLine,
  type ServerHistogram,
} from "./logRules";
import { fetchLogHistogram } from "./logsApi";

const DAY_MS = 24 * 3600_000;
const BAR_HEIGHT = 32;

export interface LogHistogramProps {
  space: string;
  room: string;
  filter: LogFilter;
  rangeMs: number;
  now: number;
  /** The lines that pass the filter and the range. */
  shown: readonly LogLine[];
  /** Every loaded line, newest first. */
  lines: readonly LogLine[];
  hasMore: boolean;
  loadingOlder: boolean;
  onLoadOlder: () => void;
}

/** The server's answer for the current request, or null (not asked, not answered, failed). */
function useServerHistogram(
  space: string,
  room: string,
  request: { fromMs: number; toMs: number; levels: ReturnType<typeof serverHistogramLevels> },
): ServerHistogram | null {
  const [unavailable, setUnavailable] = useState<string | null>(null);
  const [answer, setAnswer] = useState<{ key: string; histogram: ServerHistogram | null } | null>(
    null,
  );
  const { fromMs, toMs, levels } = request;
  const key =
    levels && unavailable !== room ? JSON.stringify([space, room, fromMs, toMs, levels]) : null;
  useEffect(() => {
    if (key === null || !levels) return;
    let current = true;
    fetchLogHistogram(space, room, { fromMs, toMs, buckets: HISTOGRAM_BUCKETS, levels }).then(
      (histogram) => {
        if (!current) return;
        if (histogram === null) setUnavailable(room);
        else setAnswer({ key, histogram });
      },
      (error: unknown) => {
        if (!current) return;
        logger.warn("logs", "histogram failed:", error instanceof Error ? error.message : error);
        setAnswer({ key, histogram: null });
      },
    );
    return () => {
      current = false;
    };
    // The key holds every input of the request.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [key]);
  return answer && answer.key === key ? answer.histogram : null;
}

const axisTime = (ms: number, rangeMs: number) =>
  new Date(ms).toLocaleString(
    undefined,
    rangeMs < DAY_MS
      ? { hour: "2-digit", minute: "2-digit", hour12: false }
      : { month: "short", day: "numeric", hour: "2-digit", minute: "2-digit", hour12: false },
  );

const linesText = (n: number) => (n === 1 ? "1 line" : `${n.toLocaleString()} lines`);

export function LogHistogram(props: LogHistogramProps) {
  const { space, room, filter, rangeMs, now, shown, loadingOlder, onLoadOlder } = props;
  const levels = rangeMs >= DAY_MS ? serverHistogramLevels(filter) : null;
  const server = useServerHistogram(space, room, { fromMs: now - rangeMs, toMs: now, levels });
  const bars = histogramBars(server, props);
  const largest = Math.max(0, ...bars.counts);
  return (
    <figure
      aria-label="Histogram"
      className="mt-3"
      data-histogram={bars.server ? "server" : "local"}
    >
      <div className="flex items-end gap-px" style={{ height: BAR_HEIGHT }}>
        {bars.counts.map((count, i) =>
          i < bars.uncounted ? (
            <div
              key={i}
              title={bars.server ? "Not counted" : "Not loaded yet"}
              className="h-[2px] flex-1 border-t border-dashed border-ink-4"
            />
          ) : (
            <div
              key={i}
              title={`${count} lines`}
              className={cx("flex-1 rounded-t-sm", count > 0 ? "bg-accent" : "bg-surface-3")}
              style={{
                height: Math.max(2, largest > 0 ? Math.round((count / largest) * BAR_HEIGHT) : 0),
              }}
            />
          ),
        )}
      </div>
      <figcaption className="mt-1 flex items-center justify-between gap-3 text-xs text-ink-3">
        <span>{axisTime(bars.from, rangeMs)}</span>
        <span data-histogram-caption="" className="min-w-0 truncate text-center">
          {linesText(bars.total)}
          {bars.server && bars.total > shown.length && ` · ${shown.length.toLocaleString()} loaded`}
          {bars.uncounted > 0 && ` · counted from ${axisTime(bars.countedFrom, rangeMs)}`}
          {bars.uncounted > 0 && !bars.server && (
            <>
              {", "}
              <button
                type="button"
                className="text-accent hover:underline disabled:opacity-60"
                disabled={loadingOlder}
                onClick={onLoadOlder}
              >
                {loadingOlder ? "loading…" : "load older"}
              </button>
            </>
          )}
        </span>
        <span>now</span>
      </figcaption>
    </figure>
  );
}
