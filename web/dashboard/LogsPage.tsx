// The Logs page ("/dashboard/logs"): the space's log room followed live,
// filtered by level, time range, subject and a small query language, with a
// histogram over the range and a virtual list of lines that open into their
// fields.

import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { useAuthState } from "../core/AuthProvider";
import { roomMeta } from "../core/roomCalls";
import { getRoomCached } from "../core/roomCalls";
import { isObject, isText } from "../core/jsonValues";
import { MOBILE_MENU_PATH } from "../ui/layout";
import { PageLoader } from "../ui/MascotLoader";
import { MobileHeader } from "../ui/MobileHeader";
import { PageHeader } from "../ui/PageHeader";
import { cx, INPUT_CLASS, segmentedOptionClass, SEGMENTED_CONTROL_CLASS } from "../ui/styleClasses";
import { useTicker } from "../ui/useTicker";
import { useVirtualList } from "../ui/useVirtualList";
import { LogHistogram } from "./LogHistogram";
import { LogLineRow } from "./LogLineRow";
import type { LiveState } from "./logFollower";
import {
  entityKey,
  matchesLogFilter,
  MAX_LOG_LINES,
  parseLogQuery,
  readShowRequests,
  writeShowRequests,
  type EntityRef,
  type LogFilter,
  type LogLevel,
  type LogLine,
} from "./logRules";
import type { LogRoom } from "./logsApi";
import { useAppNavigate, useTabTitle } from "./useAppNavigate";
import { usePhoneWidth, useWideLayout } from "./useLayoutWidth";
import { useLogRoom } from "./useLogRoom";
import { useLogStream } from "./useLogStream";

const HOUR_MS = 3600_000;
const RANGES: { label: string; ms: number }[] = [
  { label: "1h", ms: HOUR_MS },
  { label: "24h", ms: 24 * HOUR_MS },
  { label: "7d", ms: 7 * 24 * HOUR_MS },
  { label: "60d", ms: 60 * 24 * HOUR_MS },
];
const LEVEL_BUTTONS: { level: LogLevel; label: string }[] = [
  { level: "error", label: "Error" },
  { level: "warn", label: "Warn" },
  { level: "info", label: "Info" },
];
const CLOCK_MS = 30_000;
const ROW_ESTIMATE = 32;
const OVERSCAN = 20;
const AUTO_LOAD_LIMIT = 5;
const AUTO_LOAD_WANTED = 50;

const LIVE_LOOK: Record<LiveState, { text: string; dot: string }> = {
  connecting: { text: "Connecting…", dot: "bg-warn" },
  live: { text: "Live", dot: "bg-good" },
  reconnecting: { text: "Reconnecting…", dot: "bg-warn" },
  stopped: { text: "Not following", dot: "bg-ink-4" },
};

function localStore(): Storage | undefined {
  try {
    return window.localStorage;
  } catch {
    return undefined;
  }
}

/** The member ids of a room answer, or null when it has no member list. */
function memberIdsOf(answer: unknown): string[] | null {
  const record = isObject(answer) && Array.isArray(answer.members) ? answer : roomMeta(answer);
  if (!isObject(record) || !Array.isArray(record.members)) return null;
  return record.members
    .map((m) => (isObject(m) && isText(m.agent_id) ? m.agent_id : null))
    .filter((id): id is string => id !== null);
}

function useReaders(space: string, room: string): string[] | null {
  const [readers, setReaders] = useState<{ room: string; ids: string[] } | null>(null);
  useEffect(() => {
    let current = true;
    getRoomCached(space, room, { silent: true }).then(
      (answer) => {
        const ids = memberIdsOf(answer);
        if (current && ids) setReaders({ room, ids });
      },
      () => {},
    );
    return () => {
      current = false;
    };
  }, [space, room]);
  return readers && readers.room === room ? readers.ids : null;
}

function NoLogs() {
  const wide = useWideLayout();
  return (
    <section className="flex min-h-[calc(60*var(--vh))] flex-col items-center justify-center px-6 text-center">
      {wide && <h1 className="text-lg font-semibold text-ink">No logs here</h1>}
      <p className="mt-1.5 max-w-[52ch] text-sm text-ink-2">
        This space has no log yet, or an admin hasn't added you as a reader. Logs appear once
        managed agents or webhooks start reporting.
      </p>
    </section>
  );
}

function LiveBadge({ live }: { live: LiveState }) {
  const look = LIVE_LOOK[live];
  return (
    <span data-live={live} className="inline-flex items-center gap-1.5">
      <span className={cx("size-2 rounded-full", look.dot)} aria-hidden="true" />
      {look.text}
    </span>
  );
}

/** The reference of a key as the loaded lines name it, else null. */
function findRef(lines: readonly LogLine[], key: string): EntityRef | null {
  for (const line of lines) {
    for (const ref of [line.subject, line.actor, ...line.related]) {
      if (ref && entityKey(ref) === key) return ref;
    }
  }
  return null;
}

function LogList({
  shown,
  now,
  expanded,
  onToggle,
  onPickSubject,
}: {
  shown: readonly LogLine[];
  now: number;
  expanded: number | null;
  onToggle: (index: number) => void;
  onPickSubject: (key: string) => void;
}) {
  const scroller = useRef<HTMLDivElement>(null);
  const navigate = useAppNavigate();
  const showSubject = !usePhoneWidth();
  const getItemKey = useCallback((i: number) => shown[i]?.index ?? i, [shown]);
  const list = useVirtualList<HTMLDivElement, HTMLDivElement>({
    count: shown.length,
    getScrollElement: () => scroller.current,
    estimateSize: () => ROW_ESTIMATE,
    getItemKey,
    overscan: OVERSCAN,
  });
  const onOpen = useCallback((path: string) => navigate(path), [navigate]);
  return (
    <div
      ref={scroller}
      role="list"
      aria-label="Log lines"
      className="min-h-0 flex-1 overflow-y-auto overscroll-contain max-lg:h-[70vh]"
    >
      <div style={{ height: list.getTotalSize(), position: "relative" }}>
        {list.getVirtualItems().map((item) => {
          const line = shown[item.index]!;
          return (
            <div
              key={item.key}
              ref={list.measureElement}
              data-index={item.index}
              role="listitem"
              className="absolute top-0 left-0 w-full"
              style={{ transform: `translateY(${item.start}px)` }}
            >
              <LogLineRow
                line={line}
                now={now}
                expanded={expanded === line.index}
                showSubject={showSubject}
                onToggle={onToggle}
                onPickSubject={onPickSubject}
                onOpen={onOpen}
              />
            </div>
          );
        })}
      </div>
    </div>
  );
}

function LogsView({ space, room }: { space: string; room: LogRoom }) {
  const stream = useLogStream(space, room.id);
  const readers = useReaders(space, room.id);
  const [query, setQuery] = useState("");
  const [levels, setLevels] = useState<LogLevel[]>([]);
  const [showRequests, setShowRequests] = useState(() => readShowRequests(localStore()));
  const [subject, setSubject] = useState<string | null>(null);
  const [rangeMs, setRangeMs] = useState(RANGES[1]!.ms);
  const [expanded, setExpanded] = useState<number | null>(null);
  const [autoLoads, setAutoLoads] = useState(0);
  const tick = useTicker(CLOCK_MS);
  // eslint-disable-next-line react-hooks/exhaustive-deps
  const now = useMemo(() => Date.now(), [tick]);

  const filter: LogFilter = useMemo(
    () => ({ levels, showRequests, subject, query }),
    [levels, showRequests, subject, query],
  );
  const parsed = useMemo(() => parseLogQuery(query), [query]);
  const shown = useMemo(
    () =>
      stream.lines.filter(
        (line) => line.timestampMs >= now - rangeMs && matchesLogFilter(line, filter, parsed),
      ),
    [stream.lines, now, rangeMs, filter, parsed],
  );

  // A new filter or range collapses the open line and counts automatic loads afresh.
  useEffect(() => {
    setExpanded(null);
    setAutoLoads(0);
  }, [filter, rangeMs]);

  const { loading, loadingOlder, hasMore, lines, loadOlder } = stream;
  const oldest = lines.at(-1);
  useEffect(() => {
    if (loading || loadingOlder || !hasMore) return;
    if (shown.length >= AUTO_LOAD_WANTED || autoLoads >= AUTO_LOAD_LIMIT) return;
    if (oldest && oldest.timestampMs < now - rangeMs) return;
    setAutoLoads((n) => n + 1);
    loadOlder();
  }, [loading, loadingOlder, hasMore, shown.length, autoLoads, oldest, now, rangeMs, loadOlder]);

  const toggleLevel = (level: LogLevel) =>
    setLevels((was) => (was.includes(level) ? was.filter((l) => l !== level) : [...was, level]));
  const onToggle = useCallback(
    (index: number) => setExpanded((was) => (was === index ? null : index)),
    [],
  );
  const subjectRef = subject ? findRef(lines, subject) : null;

  return (
    <div className="flex min-h-0 flex-1 flex-col px-4 pt-5 pb-3 sm:px-6">
      <PageHeader
        title="Logs"
        lede={
          <span className="flex flex-wrap items-center gap-x-3 gap-y-1">
            <span>Kept 60 days</span>
            <LiveBadge live={stream.live} />
            {readers && (
              <span title={readers.join(", ")}>
                {readers.length === 1 ? "1 reader" : `${readers.length} readers`}
              </span>
            )}
          </span>
        }
      />
      <div className="mt-4 flex flex-wrap items-center gap-2">
        <input
          type="search"
          aria-label="Search logs"
          placeholder="level:error subject:agent:fix-bot timeout"
          value={query}
          onChange={(event) => setQuery(event.target.value)}
          className={cx(INPUT_CLASS, "min-w-0 flex-1 basis-64 font-mono")}
        />
        <div role="group" aria-label="Levels" className={SEGMENTED_CONTROL_CLASS}>
          <button
            type="button"
            aria-pressed={levels.length === 0}
            className={segmentedOptionClass(levels.length === 0)}
            onClick={() => setLevels([])}
          >
            All
          </button>
          {LEVEL_BUTTONS.map(({ level, label }) => (
            <button
              key={level}
              type="button"
              aria-pressed={levels.includes(level)}
              className={segmentedOptionClass(levels.includes(level))}
              onClick={() => toggleLevel(level)}
            >
              {label}
            </button>
          ))}
        </div>
        <div role="group" aria-label="Time range" className={SEGMENTED_CONTROL_CLASS}>
          {RANGES.map((range) => (
            <button
              key={range.label}
              type="button"
              aria-pressed={rangeMs === range.ms}
              className={segmentedOptionClass(rangeMs === range.ms)}
              onClick={() => setRangeMs(range.ms)}
            >
              {range.label}
            </button>
          ))}
        </div>
        <label className="inline-flex items-center gap-1.5 text-sm text-ink-2">
          <input
            type="checkbox"
            checked={showRequests}
            onChange={(event) => {
              setShowRequests(event.target.checked);
              writeShowRequests(localStore(), event.target.checked);
            }}
          />
          Requests
        </label>
        {subject && (
          <button
            type="button"
            title="Clear subject filter"
            onClick={() => setSubject(null)}
            className="inline-flex max-w-[240px] items-center gap-1 rounded-full bg-accent-wash px-2.5 py-1 text-xs text-accent-ink"
          >
            <span className="truncate">{subjectRef?.name ?? subjectRef?.id ?? subject}</span>
            <span aria-hidden="true">×</span>
          </button>
        )}
      </div>
      <LogHistogram
        space={space}
        room={room.id}
        filter={filter}
        rangeMs={rangeMs}
        now={now}
        shown={shown}
        lines={lines}
        hasMore={hasMore}
        loadingOlder={loadingOlder}
        onLoadOlder={loadOlder}
      />
      <div className="mt-3 flex min-h-0 flex-1 flex-col rounded-xl border border-line bg-surface">
        {loading ? (
          <div className="flex flex-1 items-center justify-center py-10">
            <PageLoader />
          </div>
        ) : stream.error ? (
          <p role="alert" className="p-4 text-sm text-bad">
            {stream.error}
          </p>
        ) : shown.length === 0 ? (
          <p className="p-6 text-center text-sm text-ink-3">
            {lines.length === 0 ? "Nothing logged yet." : "No lines match these filters."}
          </p>
        ) : (
          <LogList
            shown={shown}
            now={now}
            expanded={expanded}
            onToggle={onToggle}
            onPickSubject={setSubject}
          />
        )}
      </div>
      {!loading && !stream.error && hasMore && (
        <div className="mt-2 text-center text-xs text-ink-3">
          {lines.length >= MAX_LOG_LINES ? (
            `Showing the latest ${MAX_LOG_LINES.toLocaleString()} lines.`
          ) : (
            <button
              type="button"
              className="text-accent hover:underline disabled:opacity-60"
              disabled={loadingOlder}
              onClick={loadOlder}
            >
              {loadingOlder ? "Loading…" : "Load older lines"}
            </button>
          )}
        </div>
      )}
    </div>
  );
}

/** The page's own top bar below the wide layout: back to the Menu page (phones) or home. */
function NarrowTopBar() {
  const wide = useWideLayout();
  const phone = usePhoneWidth();
  const navigate = useAppNavigate();
  if (wide) return null;
  return (
    <MobileHeader
      lead="back"
      onBack={() => void navigate(phone ? MOBILE_MENU_PATH : "/dashboard")}
      title="Logs"
    />
  );
}

function LogsBody() {
  const { space } = useAuthState();
  const room = useLogRoom(space);
  if (room === undefined) {
    return (
      <div className="px-4 pt-5 sm:px-6">
        <PageHeader title="Logs" />
        <div className="flex justify-center py-10">
          <PageLoader />
        </div>
      </div>
    );
  }
  if (room === null || !space) return <NoLogs />;
  return <LogsView space={space} room={room} />;
}

export default function LogsPage() {
  useTabTitle("Logs");
  return (
    <div className="flex flex-col lg:h-full">
      <NarrowTopBar />
      <LogsBody />
    </div>
  );
}
