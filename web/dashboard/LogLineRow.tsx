// One line of the log list, and its details when expanded: the structured
// fields, the entities it names, its link and "Copy JSON". Lines come from
// agents and webhooks, so everything is shown as plain text.

import { memo, useEffect, useState, type KeyboardEvent } from "react";
import { Icon, type IconName } from "../ui/Icon";
import { cx } from "../ui/styleClasses";
import { copyToClipboard } from "./copyToClipboard";
import {
  entityKey,
  isLongText,
  LOG_LEVEL_NAMES,
  logLineJson,
  logLinkLabel,
  logLinkPath,
  type EntityRef,
  type LogLevel,
  type LogLine,
} from "./logRules";

const ENTITY_ICONS: Record<string, IconName> = {
  agent: "bot",
  user: "user",
  run: "play",
  github_repo: "repo",
  github_installation: "shield",
  github_user: "user",
  webhook: "webhook",
  connector: "plug",
  room: "hash",
  space: "building",
};

const LEVEL_DOT: Record<LogLevel, string> = {
  error: "bg-bad",
  warn: "bg-warn",
  info: "bg-ink-3",
  debug: "border border-ink-3 bg-transparent",
};

const LEVEL_RULE: Record<LogLevel, string> = {
  error: "border-bad",
  warn: "border-warn",
  info: "border-ink-3",
  debug: "border-ink-4",
};

const COPIED_MS = 1500;

const pad = (n: number, width = 2) => String(n).padStart(width, "0");
const clock = (d: Date) => `${pad(d.getHours())}:${pad(d.getMinutes())}:${pad(d.getSeconds())}`;
const monthDay = (d: Date) => d.toLocaleDateString(undefined, { month: "short", day: "numeric" });

/** The row's time: hours, minutes and seconds, with the month and day when not today. */
export function rowTime(ms: number, now: number): string {
  const d = new Date(ms);
  const today = new Date(now).toDateString() === d.toDateString();
  return today ? clock(d) : `${monthDay(d)} ${clock(d)}`;
}

function fullTime(ms: number): string {
  const d = new Date(ms);
  const date = d.toLocaleDateString(undefined, { year: "numeric", month: "short", day: "numeric" });
  return `${date} ${clock(d)}.${pad(d.getMilliseconds(), 3)}`;
}

export function LevelDot({ level }: { level: LogLevel }) {
  return (
    <span
      role="img"
      aria-label={LOG_LEVEL_NAMES[level]}
      title={LOG_LEVEL_NAMES[level]}
      className={cx("inline-block size-2 shrink-0 rounded-full", LEVEL_DOT[level])}
    />
  );
}

function EntityChip({ entity, onPick }: { entity: EntityRef; onPick: (key: string) => void }) {
  const key = entityKey(entity);
  return (
    <button
      type="button"
      title={`Show only ${key}`}
      onClick={(event) => {
        event.stopPropagation();
        onPick(key);
      }}
      className="inline-flex max-w-[200px] items-center gap-1 rounded-md border border-line bg-surface px-1.5 py-0.5 text-xs text-ink-2 hover:bg-surface-2"
    >
      <Icon name={ENTITY_ICONS[entity.type] ?? "hash"} size={12} />
      <span className="truncate">{entity.name ?? entity.id}</span>
    </button>
  );
}

const valueText = (value: unknown): string =>
  typeof value === "string" ? value : (JSON.stringify(value, null, 2) ?? String(value));

function Fields({ fields }: { fields: Record<string, unknown> }) {
  const entries = Object.entries(fields).map(([name, value]) => [name, valueText(value)] as const);
  const short = entries.filter(([, text]) => !isLongText(text));
  const long = entries.filter(([, text]) => isLongText(text));
  return (
    <>
      {short.length > 0 && (
        <dl className="grid grid-cols-[max-content_1fr] gap-x-4 gap-y-0.5">
          {short.map(([name, text]) => (
            <div key={name} className="contents">
              <dt className="text-ink-3">{name}</dt>
              <dd className="break-all text-ink">{text}</dd>
            </div>
          ))}
        </dl>
      )}
      {long.map(([name, text]) => (
        <div key={name}>
          <div className="text-ink-3">{name}</div>
          <pre className="max-h-[240px] overflow-auto rounded-md bg-surface-2 p-2 whitespace-pre-wrap text-ink">
            {text}
          </pre>
        </div>
      ))}
    </>
  );
}

function LineDetails({
  line,
  onPick,
  onOpen,
}: {
  line: LogLine;
  onPick: (key: string) => void;
  onOpen: (path: string) => void;
}) {
  const [copied, setCopied] = useState(false);
  useEffect(() => {
    if (!copied) return;
    const timer = setTimeout(() => setCopied(false), COPIED_MS);
    return () => clearTimeout(timer);
  }, [copied]);
  const path = logLinkPath(line.link);
  const groups: [string, EntityRef[]][] = [
    ["About", line.subject ? [line.subject] : []],
    ["By", line.actor ? [line.actor] : []],
    ["Related", line.related],
  ];
  return (
    <div
      data-log-details=""
      onClick={(event) => event.stopPropagation()}
      className={cx(
        "mx-3 mb-2 space-y-2 border-l-2 py-1 pl-3 font-mono text-xs",
        LEVEL_RULE[line.level],
      )}
    >
      <div className="flex flex-wrap items-start justify-between gap-2">
        <div className="text-ink-2">
          <span className="font-semibold text-ink">{line.event || line.source}</span>
          {" · "}
          {LOG_LEVEL_NAMES[line.level]}
          {line.event && ` · ${line.source}`}
          {" · "}
          {fullTime(line.timestampMs)}
        </div>
        <div className="flex gap-2 font-sans">
          {path && line.link && (
            <button
              type="button"
              className="rounded-md px-2 py-0.5 text-xs font-medium text-accent hover:bg-accent-wash"
              onClick={() => onOpen(path)}
            >
              {logLinkLabel(line.link)}
            </button>
          )}
          <button
            type="button"
            className="rounded-md px-2 py-0.5 text-xs font-medium text-ink-2 hover:bg-surface-2"
            onClick={() => {
              void copyToClipboard(logLineJson(line)).then((ok) => ok && setCopied(true));
            }}
          >
            {copied ? "Copied" : "Copy JSON"}
          </button>
        </div>
      </div>
      {isLongText(line.text) && <pre className="whitespace-pre-wrap text-ink">{line.text}</pre>}
      {groups.map(
        ([label, refs]) =>
          refs.length > 0 && (
            <div key={label} className="flex flex-wrap items-center gap-1.5">
              <span className="text-ink-3">{label}</span>
              {refs.map((ref) => (
                <EntityChip key={entityKey(ref)} entity={ref} onPick={onPick} />
              ))}
            </div>
          ),
      )}
      <Fields fields={line.fields} />
    </div>
  );
}

export interface LogLineRowProps {
  line: LogLine;
  now: number;
  expanded: boolean;
  /** Wide enough (640 px) to show the subject instead of the source. */
  showSubject: boolean;
  onToggle: (index: number) => void;
  onPickSubject: (key: string) => void;
  onOpen: (path: string) => void;
}

export const LogLineRow = memo(function LogLineRow({
  line,
  now,
  expanded,
  showSubject,
  onToggle,
  onPickSubject,
  onOpen,
}: LogLineRowProps) {
  const toggle = () => onToggle(line.index);
  const onKeyDown = (event: KeyboardEvent) => {
    if (event.target !== event.currentTarget) return;
    if (event.key === "Enter" || event.key === " ") {
      event.preventDefault();
      toggle();
    }
  };
  const subject = line.subject;
  return (
    <div data-log-line={line.index} className={cx(line.level === "debug" && "opacity-60")}>
      <div
        role="button"
        tabIndex={0}
        aria-expanded={expanded}
        onClick={toggle}
        onKeyDown={onKeyDown}
        className="flex h-8 cursor-pointer items-center gap-2 px-3 text-xs hover:bg-surface-2 focus-visible:outline-2 focus-visible:outline-accent"
      >
        <span className="shrink-0 font-mono whitespace-nowrap text-ink-3 tabular-nums sm:w-[7.5rem]">
          {rowTime(line.timestampMs, now)}
        </span>
        <LevelDot level={line.level} />
        {showSubject ? (
          subject ? (
            <button
              type="button"
              title={`Show only ${entityKey(subject)}`}
              onClick={(event) => {
                event.stopPropagation();
                onPickSubject(entityKey(subject));
              }}
              className="w-32 shrink-0 truncate text-left text-ink-2 hover:text-accent"
            >
              {subject.name ?? subject.id}
            </button>
          ) : (
            <span className="w-32 shrink-0 truncate text-ink-3">{line.source}</span>
          )
        ) : (
          <span className="w-20 shrink-0 truncate text-ink-3">{line.source}</span>
        )}
        <span className="min-w-0 flex-1 truncate font-mono text-ink">{line.text}</span>
        <Icon name={expanded ? "chevronUp" : "chevronDown"} size={14} className="text-ink-3" />
      </div>
      {expanded && <LineDetails line={line} onPick={onPickSubject} onOpen={onOpen} />}
    </div>
  );
});
