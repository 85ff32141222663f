// The Home tab's board: the greeting and date line, the view switch, the
// no-agent card, the first line, the four sections of cards, and the
// first-run card that stands in for it before the space has any work.

import { memo, useEffect, useMemo, useState, type ReactNode } from "react";
import type { Agent } from "../core/dashboardRules";
import { AgentAvatar } from "../ui/AgentAvatar";
import { DueLabel } from "../ui/DueLabel";
import { Icon } from "../ui/Icon";
import { RelativeTime } from "../ui/RelativeTime";
import { cx, BRAND_BUTTON_CLASS, SECONDARY_BUTTON_CLASS } from "../ui/styleClasses";
import { UnreadPill } from "../ui/UnreadPill";
import { AGENTS_PATH, filterPath } from "../dashboard/navRules";
import { useAppNavigate } from "../dashboard/useAppNavigate";
import {
  BOARD_VIEWS,
  boardCounts,
  boardFirstLine,
  boardStatusLook,
  filterBoard,
  onlineLabel,
  SECTION_LIMIT,
  showAllFilter,
  type BoardGroups,
  type BoardItem,
  type BoardView,
  type StatusLook,
} from "./board";
import { PageLink } from "./PageLink";

const DOT: Readonly<Record<StatusLook["dot"], string>> = {
  accent: "bg-accent",
  bad: "bg-bad",
  good: "bg-good",
  muted: "bg-(--text-tertiary)",
  warning: "bg-warn",
};

const VIEW_LABELS: Readonly<Record<BoardView, string>> = {
  all: "All",
  tasks: "Tasks",
  docs: "Docs",
};

function Dot({ tone }: { tone: StatusLook["dot"] }) {
  return <span aria-hidden="true" className={cx("inline-block size-2 rounded-full", DOT[tone])} />;
}

/** Today's date in the viewer's locale, redrawn when the calendar day changes. */
function useToday(): Date {
  const [today, setToday] = useState(() => new Date());
  useEffect(() => {
    const next = new Date(today);
    next.setHours(24, 0, 0, 0);
    const timer = setTimeout(() => setToday(new Date()), next.getTime() - Date.now() + 1000);
    return () => clearTimeout(timer);
  }, [today]);
  return today;
}

const DATE_FORMAT = new Intl.DateTimeFormat(undefined, {
  weekday: "long",
  day: "numeric",
  month: "long",
});

export function HomeGreetingLine({ online }: { online: readonly Agent[] }) {
  const today = useToday();
  return (
    <p data-home-date="" className="flex items-center gap-2 text-[13px] text-(--text-tertiary)">
      <span>{DATE_FORMAT.format(today)}</span>
      {online.length > 0 && (
        <span className="flex items-center gap-1.5" title={online.map((a) => a.name).join(", ")}>
          <span aria-hidden="true">·</span>
          <span className="flex -space-x-1">
            {online.slice(0, 4).map((a) => (
              <AgentAvatar
                key={a.agent_id}
                name={a.name}
                agentId={a.agent_id}
                agentType={a.agent_type}
                size={18}
              />
            ))}
          </span>
          <span>{onlineLabel(online)}</span>
        </span>
      )}
    </p>
  );
}

interface CardProps {
  item: BoardItem;
  agents: ReadonlyMap<string, Agent>;
  online: ReadonlySet<string>;
  done: boolean;
}

// A card draws again only when its room entry, bucket or the members change:
// the room list keeps the entries of rooms that did not change.
const sameCard = (a: CardProps, b: CardProps): boolean =>
  a.item.room === b.item.room &&
  a.item.bucket === b.item.bucket &&
  a.item.unread === b.item.unread &&
  a.agents === b.agents &&
  a.online === b.online &&
  a.done === b.done;

const BoardCard = memo(function BoardCard({ item, agents, online, done }: CardProps) {
  const { room, kind } = item;
  const people = item.people.map((id) => {
    const a = agents.get(id);
    return { id, name: a?.name ?? id, type: a?.agent_type, online: online.has(id) };
  });
  const look = boardStatusLook(item);
  const priority = kind === "task" ? room.kind?.priority : undefined;
  const description =
    typeof room.kind?.description === "string" ? room.kind.description.trim() : "";
  const versions = kind === "doc" ? Number(room.kind?.version_count) || 0 : 0;
  const due = kind === "task" && !done ? room.kind?.due_at_ms : undefined;
  const to =
    kind === "doc"
      ? `/dashboard/documents/${encodeURIComponent(room.room_id)}`
      : `/dashboard/rooms/${encodeURIComponent(room.room_id)}`;
  const shown = people.slice(0, 3);
  return (
    <PageLink
      to={to}
      data-board-card={room.room_id}
      className={cx(
        "flex min-h-16 flex-col gap-1.5 rounded-xl border border-(--border-soft) bg-(--bg-raised) p-3 hover:border-(--border-strong)",
        done && "opacity-70 hover:opacity-100",
      )}
    >
      <span className="flex items-center gap-2 text-[11px] text-(--text-tertiary)">
        <Icon name={kind === "doc" ? "doc" : "task"} size={12} />
        <span>{kind === "doc" ? "Doc" : "Task"}</span>
        <span className="flex items-center gap-1">
          <Dot tone={look.dot} />
          <span data-card-status="">{look.label}</span>
        </span>
        {(priority === "high" || priority === "urgent") && (
          <span className="flex items-center gap-1">
            <Dot tone={priority === "urgent" ? "bad" : "warning"} />
            {priority === "urgent" ? "Urgent" : "High"}
          </span>
        )}
        <span className="ml-auto">
          <UnreadPill count={item.unread} />
        </span>
      </span>
      <span className="line-clamp-2 text-sm font-medium text-ink">{room.name || room.room_id}</span>
      {description && (
        <span className="hidden truncate text-[12px] text-(--text-secondary) sm:block">
          {description}
        </span>
      )}
      <span className="mt-auto flex items-center gap-2 text-[11px] text-(--text-tertiary)">
        {shown.length > 0 && (
          <span
            className="flex items-center -space-x-1"
            title={people.map((p) => p.name).join(", ")}
          >
            {shown.map((p) => (
              <span key={p.id} className="relative inline-flex">
                <AgentAvatar name={p.name} agentId={p.id} agentType={p.type} size={20} />
                {p.online && (
                  <span className="absolute -right-0.5 -bottom-0.5 size-2 rounded-full border border-(--bg-raised) bg-good" />
                )}
              </span>
            ))}
            {people.length > 3 && <span className="pl-1.5">+{people.length - 3}</span>}
          </span>
        )}
        {due !== undefined && <DueLabel dueAtMs={typeof due === "number" ? due : null} />}
        {versions > 0 && <span>v{versions}</span>}
        {room.last_activity_at !== undefined && (
          <RelativeTime className="ml-auto" timestamp={room.last_activity_at} />
        )}
      </span>
    </PageLink>
  );
}, sameCard);

/** Cards drawn at first of an unlimited section; more follow as the end comes near. */
const PROGRESSIVE_STEP = 24;

/**
 * How many of `total` cards to draw: a first batch, then another each time
 * the marker after the last drawn card comes within 600 px of the view.
 */
function useProgressive(total: number, enabled: boolean) {
  const [count, setCount] = useState(PROGRESSIVE_STEP);
  const [marker, setMarker] = useState<HTMLElement | null>(null);
  const more = enabled && count < total;
  useEffect(() => {
    if (!more || !marker) return;
    if (typeof IntersectionObserver === "undefined") {
      setCount(total);
      return;
    }
    const observer = new IntersectionObserver(
      (entries) => {
        if (entries.some((e) => e.isIntersecting)) setCount((c) => c + PROGRESSIVE_STEP);
      },
      { rootMargin: "600px" },
    );
    observer.observe(marker);
    return () => observer.disconnect();
  }, [more, marker, total, count]);
  return { count: enabled ? count : total, marker: more ? setMarker : null };
}

function BoardSection({
  title,
  tone,
  items,
  done = false,
  agents,
  online,
  limit = SECTION_LIMIT,
}: {
  title: string;
  tone: StatusLook["dot"];
  items: BoardItem[];
  done?: boolean;
  agents: ReadonlyMap<string, Agent>;
  online: ReadonlySet<string>;
  limit?: number;
}) {
  const unlimited = limit === Number.POSITIVE_INFINITY;
  const progressive = useProgressive(items.length, unlimited);
  if (items.length === 0) return null;
  const drawn = items.slice(0, Math.min(limit, progressive.count));
  return (
    <section data-board-section={title} className="mt-6">
      <h2 className="mb-2 flex items-center gap-2 text-[13px] font-semibold text-ink">
        <Dot tone={tone} />
        <span>{title}</span>
        <span className="text-(--text-tertiary)">{items.length}</span>
        {items.length > limit && (
          <PageLink
            to={filterPath(showAllFilter(items, limit))}
            className="ml-auto text-[12px] font-medium text-accent"
          >
            {`Show all ${items.length}`}
          </PageLink>
        )}
      </h2>
      <div className="grid grid-cols-1 gap-2 sm:grid-cols-[repeat(auto-fill,minmax(260px,1fr))]">
        {drawn.map((item) => (
          <BoardCard
            key={item.room.room_id}
            item={item}
            agents={agents}
            online={online}
            done={done}
          />
        ))}
      </div>
      {progressive.marker && <div ref={progressive.marker} aria-hidden="true" className="h-px" />}
    </section>
  );
}

export interface HomeBoardProps {
  groups: BoardGroups;
  agents: readonly Agent[];
  onlineAgents: ReadonlySet<string>;
  view: BoardView;
  onViewChange: (view: BoardView) => void;
  title: string;
  lead: ReactNode;
  actions?: ReactNode;
  hasAgent: boolean;
}

export function HomeBoard({
  groups,
  agents,
  onlineAgents,
  view,
  onViewChange,
  title,
  lead,
  actions,
  hasAgent,
}: HomeBoardProps) {
  const counts = useMemo(() => boardCounts(groups), [groups]);
  const filtered = useMemo(() => filterBoard(groups, view), [groups, view]);
  const line = boardFirstLine(groups, filtered, view);
  const byId = useMemo(() => new Map(agents.map((a) => [a.agent_id, a])), [agents]);
  const people = { agents: byId, online: onlineAgents };

  return (
    <div data-home-board="" className="mx-auto w-full max-w-5xl px-4 py-6 sm:px-6">
      <header className="flex flex-wrap items-end gap-3">
        <div className="min-w-0 flex-1">
          <div className="hidden sm:block">{lead}</div>
          <h1 className="text-xl font-semibold text-ink">{title}</h1>
        </div>
        <div
          role="radiogroup"
          aria-label="Show"
          className="inline-flex rounded-lg bg-surface-2 p-0.5"
        >
          {BOARD_VIEWS.map((v) => (
            <button
              key={v}
              type="button"
              role="radio"
              aria-checked={view === v}
              onClick={() => onViewChange(v)}
              className={cx(
                "h-7 rounded-md px-2.5 text-[12px] font-medium",
                view === v ? "bg-(--bg-base) text-ink shadow-sm" : "text-(--text-secondary)",
              )}
            >
              {VIEW_LABELS[v]} <span className="text-(--text-tertiary)">{counts[v]}</span>
            </button>
          ))}
        </div>
        {actions}
      </header>

      {!hasAgent && (
        <div className="mt-4 rounded-xl border border-(--border-soft) p-4">
          <p className="text-sm font-medium text-ink">No agent connected yet</p>
          <p className="mt-1 text-[13px] text-(--text-secondary)">
            Work gets picked up by an agent. Add one ovela runs for you, or connect your own.
          </p>
          <PageLink
            to={AGENTS_PATH}
            className="mt-2 inline-block text-[13px] font-medium text-accent"
          >
            Add an agent →
          </PageLink>
        </div>
      )}

      <div key={view} className="animate-[fade-in_200ms_ease-out]">
        {line.type === "empty_view" && (
          <div className="mt-6 flex items-center gap-3 text-[13px] text-(--text-secondary)">
            <span>{line.text}</span>
            <button
              type="button"
              className={SECONDARY_BUTTON_CLASS}
              onClick={() => onViewChange("all")}
            >
              Show all work
            </button>
          </div>
        )}
        {line.type === "quiet" && (
          <div className="mt-6 rounded-xl bg-surface-2 p-4">
            <p className="text-sm font-medium text-ink">Nothing needs you right now</p>
            <p className="mt-1 hidden text-[13px] text-(--text-secondary) sm:block">
              Reviews, approvals and questions for you show up here.
            </p>
          </div>
        )}
        {line.type === "elsewhere" && (
          <div className="mt-6 flex items-center gap-3 text-[13px] text-(--text-secondary)">
            <span data-needs-elsewhere="">{line.text}</span>
            <button
              type="button"
              className={SECONDARY_BUTTON_CLASS}
              onClick={() => onViewChange("all")}
            >
              Show all
            </button>
          </div>
        )}
        {line.type === "needs_you" && (
          <BoardSection
            title="Needs you"
            tone="warning"
            items={filtered.needsYou}
            {...people}
            limit={Number.POSITIVE_INFINITY}
          />
        )}
        <BoardSection title="In progress" tone="accent" items={filtered.inProgress} {...people} />
        <BoardSection title="To do" tone="muted" items={filtered.todo} {...people} />
        <BoardSection title="Done this week" tone="good" items={filtered.done} done {...people} />
      </div>
    </div>
  );
}

function StepMark({ n, finished, current }: { n: number; finished: boolean; current: boolean }) {
  return (
    <span
      className={cx(
        "flex size-6 shrink-0 items-center justify-center rounded-full text-[12px] font-semibold",
        current ? "bg-accent text-on-accent" : "bg-surface-2 text-(--text-secondary)",
      )}
    >
      {finished ? <Icon name="check" size={14} /> : n}
    </span>
  );
}

export function FirstRunCard({
  hasAgent,
  onCreateTask,
}: {
  hasAgent: boolean;
  onCreateTask?: () => void;
}) {
  const navigate = useAppNavigate();
  return (
    <div data-first-run="" className="mx-auto w-full max-w-[720px] px-4 py-8 sm:px-6">
      <h1 className="text-xl font-semibold text-ink">Start your first piece of work</h1>
      <p className="mt-1 text-[13px] text-(--text-secondary)">
        ovela is where you hand work to agents and watch it get done.
      </p>
      <ol className="mt-6 flex flex-col gap-4">
        <li className="flex gap-3">
          <StepMark n={1} finished={false} current />
          <div>
            <p className="text-sm font-medium text-ink">Describe a task</p>
            <p className="text-[13px] text-(--text-secondary)">
              What you want done, in a sentence or two. It gets a room of its own.
            </p>
            {onCreateTask && (
              <button
                type="button"
                data-tour="first-task"
                className={cx(BRAND_BUTTON_CLASS, "mt-2")}
                onClick={onCreateTask}
              >
                New task
              </button>
            )}
          </div>
        </li>
        <li className="flex gap-3 opacity-60">
          <StepMark n={2} finished={hasAgent} current={false} />
          <div>
            <p className="text-sm font-medium text-ink">Give it to an agent</p>
            <p className="text-[13px] text-(--text-secondary)">
              {hasAgent
                ? "Assign it when you create it, or mention the agent in its room."
                : "Assign one when you create the task, or connect one under Setup."}
            </p>
            {!hasAgent && (
              <button
                type="button"
                className="mt-1 text-[13px] font-medium text-accent"
                onClick={() => navigate(AGENTS_PATH)}
              >
                Connect an agent →
              </button>
            )}
          </div>
        </li>
        <li className="flex gap-3 opacity-60">
          <StepMark n={3} finished={false} current={false} />
          <div>
            <p className="text-sm font-medium text-ink">Follow along</p>
            <p className="text-[13px] text-(--text-secondary)">
              The agent reports and asks in the task’s room. You answer there, from anywhere.
            </p>
          </div>
        </li>
      </ol>
    </div>
  );
}
