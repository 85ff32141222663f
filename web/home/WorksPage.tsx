// The page at "/dashboard/works": the space's Works in the tabs Active,
// Queued, Done and Templates, and its Schedules. Everything comes from the
// dashboard store; the only request is the promotion of a template.

import { memo, useCallback, useMemo, useRef, useState } from "react";
import { useAuthState, useProduct } from "../core/AuthProvider";
import { useDashboardAgents, useDashboardRooms } from "../core/DashboardProvider";
import type { Agent, RoomListEntry, Schedule } from "../core/dashboardRules";
import { logger } from "../core/logger";
import { AgentAvatar } from "../ui/AgentAvatar";
import { EmptyState } from "../ui/EmptyState";
import { Icon, type IconName } from "../ui/Icon";
import { cx, SECONDARY_BUTTON_CLASS } from "../ui/styleClasses";
import { formatAgo, formatListTime, formatUntil } from "../ui/time";
import { useToast } from "../ui/ToastProvider";
import { editionConfig, sumUnread } from "../dashboard/navRules";
import { usePhoneWidth } from "../dashboard/useLayoutWidth";
import { useAppNavigate, useTabTitle } from "../dashboard/useAppNavigate";
import { TeamsPhoneTabs } from "./TeamsPhoneTabs";
import { WorkProgressRing } from "./WorkProgressRing";
import { WorkStatusIcon } from "./WorkStatusIcon";
import { isWorkComplete, workProgress } from "./workRules";
import { promoteWork } from "./workSteps";
import {
  sameAgent,
  sameSchedule,
  sameTemplate,
  sameWork,
  sortWorks,
  stepCountLabel,
  templateStepLine,
  workKindOf,
  WORKS_PAGE,
  WORKS_TABS,
  workStatusText,
  worksPaging,
  type WorksTab,
} from "./worksRules";

const TAG = "works";

const TAB_LABELS: Readonly<Record<WorksTab, string>> = {
  active: "Active",
  queued: "Queued",
  done: "Done",
  templates: "Templates",
  schedules: "Schedules",
};

const EMPTY: Readonly<Record<WorksTab, { icon: IconName; title: string; line: string }>> = {
  active: {
    icon: "play",
    title: "Nothing in progress.",
    line: "Work shows up here when an agent starts it.",
  },
  queued: {
    icon: "clock",
    title: "Nothing queued.",
    line: "Work created to start later waits here until its owner starts it.",
  },
  done: { icon: "check", title: "Nothing done yet.", line: "Completed Work shows up here." },
  templates: {
    icon: "doc",
    title: "No templates yet.",
    line: "Create a Work template to reuse the same steps across multiple pieces of work.",
  },
  schedules: {
    icon: "clock",
    title: "No schedules yet.",
    line: "Schedules run commands for agents on a recurring basis.",
  },
};

const roomPathOf = (room: string) => `/dashboard/rooms/${encodeURIComponent(room)}`;

interface WorkRowProps {
  room: RoomListEntry;
  owner: Agent | undefined;
  phone: boolean;
  onOpen: (room: string) => void;
}

const WorkRow = memo(
  function WorkRow({ room, owner, phone, onOpen }: WorkRowProps) {
    const kind = workKindOf(room);
    const { done, total } = workProgress(kind.steps);
    const complete = isWorkComplete(kind);
    const active = kind.status === "active" && !complete;
    const title = room.name || room.room_id;
    const status = workStatusText(kind);
    const needsReview = status?.text === "needs review";
    if (phone) {
      return (
        <button
          type="button"
          data-work-row={room.room_id}
          onClick={() => onOpen(room.room_id)}
          className="flex min-h-[72px] w-full items-center gap-3 border-b border-(--border-soft) px-3 py-2 text-left"
        >
          {total > 0 ? (
            <WorkProgressRing
              done={done}
              total={total}
              complete={complete}
              needsReview={needsReview}
            />
          ) : (
            <span className="flex size-12 shrink-0 items-center justify-center rounded-full bg-surface-2">
              <WorkStatusIcon status={kind.status} done={done} total={total} />
            </span>
          )}
          <span className="min-w-0 flex-1">
            <span className="flex items-center gap-2">
              <span className="min-w-0 flex-1 truncate text-sm font-medium text-ink">{title}</span>
              {room.last_activity_at !== undefined && (
                <span className="text-[11px] text-(--text-tertiary)">
                  {formatListTime(room.last_activity_at)}
                </span>
              )}
            </span>
            <span className="flex items-center gap-1.5 text-[12px] text-(--text-tertiary)">
              {owner && (
                <>
                  <AgentAvatar
                    name={owner.name}
                    agentId={owner.agent_id}
                    agentType={owner.agent_type}
                    size={18}
                  />
                  <span className="truncate">{owner.name}</span>
                </>
              )}
              {owner && status && <span aria-hidden="true">·</span>}
              {status && (
                <span
                  data-work-status=""
                  className={cx("truncate", status.tone === "warning" && "text-warn")}
                >
                  {status.text}
                </span>
              )}
              {!owner && !status && total === 0 && <span>No steps yet</span>}
            </span>
          </span>
        </button>
      );
    }
    const percent = total > 0 ? Math.round((done / total) * 100) : 0;
    return (
      <button
        type="button"
        data-work-row={room.room_id}
        onClick={() => onOpen(room.room_id)}
        className="flex w-full items-center gap-3 border-b border-(--border-soft) px-4 py-3 text-left hover:bg-(--bg-hover)"
      >
        <span className="flex size-8 shrink-0 items-center justify-center">
          <WorkStatusIcon status={kind.status} done={done} total={total} spin={active} size={32} />
        </span>
        <span className="min-w-0 flex-1">
          <span className="flex items-center gap-1.5 text-[11px] text-(--text-tertiary)">
            {owner && (
              <>
                <AgentAvatar
                  name={owner.name}
                  agentId={owner.agent_id}
                  agentType={owner.agent_type}
                  size={14}
                />
                <span>{owner.name}</span>
              </>
            )}
            {room.last_activity_at !== undefined && (
              <span className="ml-auto">{formatAgo(room.last_activity_at)}</span>
            )}
          </span>
          <span className="block truncate text-sm font-medium text-ink">{title}</span>
          {total > 0 ? (
            <span className="mt-1 flex items-center gap-2 text-[11px] text-(--text-tertiary)">
              <span className="h-1.5 flex-1 overflow-hidden rounded-full bg-surface-2">
                <span
                  className={cx("block h-full", complete ? "bg-good" : "bg-accent")}
                  style={{ width: `${percent}%` }}
                />
              </span>
              <span>{`${done}/${total} steps`}</span>
            </span>
          ) : (
            <span className="text-[11px] text-(--text-tertiary)">No steps yet</span>
          )}
        </span>
      </button>
    );
  },
  (a, b) =>
    a.phone === b.phone &&
    a.onOpen === b.onOpen &&
    sameAgent(a.owner, b.owner) &&
    sameWork(a.room, b.room),
);

interface TemplateRowProps {
  room: RoomListEntry;
  owner: Agent | undefined;
  phone: boolean;
  running: boolean;
  disabled: boolean;
  onOpen: (room: string) => void;
  onUse: (room: string) => void;
}

const TemplateRow = memo(
  function TemplateRow({ room, owner, phone, running, disabled, onOpen, onUse }: TemplateRowProps) {
    const kind = workKindOf(room);
    const { total } = workProgress(kind.steps);
    const title = room.name || room.room_id;
    return (
      <div
        data-template-row={room.room_id}
        className="flex items-center gap-3 border-b border-(--border-soft) px-4 py-3"
      >
        {phone && (
          <span className="flex size-12 shrink-0 items-center justify-center rounded-xl bg-surface-2 text-(--text-secondary)">
            <Icon name="doc" size={20} />
          </span>
        )}
        <span className="min-w-0 flex-1">
          <button
            type="button"
            onClick={() => onOpen(room.room_id)}
            className="block truncate text-left text-sm font-medium text-ink"
          >
            {title}
          </button>
          {!phone && templateStepLine(kind) && (
            <span className="block truncate text-[12px] text-(--text-secondary)">
              {templateStepLine(kind)}
            </span>
          )}
          <span className="flex items-center gap-1.5 text-[11px] text-(--text-tertiary)">
            <span>{stepCountLabel(total)}</span>
            {!phone && owner && (
              <>
                <AgentAvatar
                  name={owner.name}
                  agentId={owner.agent_id}
                  agentType={owner.agent_type}
                  size={14}
                />
                <span>{owner.name}</span>
              </>
            )}
          </span>
        </span>
        <button
          type="button"
          aria-label={`Use ${title}`}
          disabled={disabled}
          onClick={() => onUse(room.room_id)}
          className={SECONDARY_BUTTON_CLASS}
        >
          {running ? "Creating…" : "Use"}
        </button>
      </div>
    );
  },
  (a, b) =>
    a.phone === b.phone &&
    a.running === b.running &&
    a.disabled === b.disabled &&
    a.onOpen === b.onOpen &&
    a.onUse === b.onUse &&
    sameAgent(a.owner, b.owner) &&
    sameTemplate(a.room, b.room),
);

interface ScheduleRowProps {
  schedule: Schedule;
  agent: Agent | undefined;
  phone: boolean;
  onOpen: (room: string) => void;
}

const ScheduleRow = memo(
  function ScheduleRow({ schedule, agent, phone, onOpen }: ScheduleRowProps) {
    const next =
      schedule.enabled && schedule.next_run_ms !== undefined ? schedule.next_run_ms : undefined;
    return (
      <button
        type="button"
        data-schedule-row={schedule.room_id}
        onClick={() => onOpen(schedule.room_id)}
        className="flex w-full items-center gap-3 border-b border-(--border-soft) px-4 py-3 text-left hover:bg-(--bg-hover)"
      >
        <Icon name="clock" size={16} />
        {!phone && agent && (
          <span className="flex items-center gap-1.5 text-[12px] text-(--text-secondary)">
            <AgentAvatar
              name={agent.name}
              agentId={agent.agent_id}
              agentType={agent.agent_type}
              size={18}
            />
            {agent.name}
          </span>
        )}
        <span
          className={cx(
            "rounded-full px-2 text-[11px] font-medium",
            schedule.enabled ? "bg-good-wash text-good" : "bg-surface-2 text-(--text-tertiary)",
          )}
        >
          {schedule.enabled ? "Active" : "Paused"}
        </span>
        <span className="min-w-0 flex-1">
          <span className="block truncate text-sm font-medium text-ink">
            {schedule.name || schedule.room_id}
          </span>
          <span className="block truncate text-[12px] text-(--text-tertiary)">
            {schedule.schedule_type === "cron"
              ? `Cron: ${schedule.schedule_value}`
              : `Every ${schedule.schedule_value}`}
            {!phone && next !== undefined && ` · Next: ${formatUntil(next)}`}
          </span>
        </span>
      </button>
    );
  },
  (a, b) =>
    a.phone === b.phone &&
    a.onOpen === b.onOpen &&
    sameAgent(a.agent, b.agent) &&
    sameSchedule(a.schedule, b.schedule),
);

function MoreRows({ hidden, more, onMore }: { hidden: number; more: number; onMore: () => void }) {
  if (hidden === 0) return null;
  return (
    <div className="flex items-center gap-3 px-4 py-3 text-[12px] text-(--text-tertiary)">
      <button type="button" className={SECONDARY_BUTTON_CLASS} onClick={onMore}>
        {`Show ${more} more`}
      </button>
      <span>{`${hidden} not shown`}</span>
    </div>
  );
}

export function WorksPage() {
  useTabTitle("Works");
  const { roomsByKind, schedules, schedulesError } = useDashboardRooms();
  const { agents } = useDashboardAgents();
  const { space } = useAuthState();
  const navigate = useAppNavigate();
  const { showToast } = useToast();
  const phone = usePhoneWidth();
  const ownPhoneBar = phone && editionConfig(useProduct()).phone.length === 0;
  const [tab, setTab] = useState<WorksTab>("active");
  const [limit, setLimit] = useState(WORKS_PAGE);
  const [promoting, setPromoting] = useState<string | null>(null);
  const running = useRef(false);

  const groups = useMemo(() => sortWorks(roomsByKind.steps), [roomsByKind.steps]);
  const byId = useMemo(() => new Map(agents.map((a) => [a.agent_id, a])), [agents]);
  const chats = useMemo(
    () => sumUnread([...roomsByKind.group, ...roomsByKind.dm]),
    [roomsByKind.group, roomsByKind.dm],
  );

  // Stable for the page's life: rows re-render only when their data change.
  const navigateRef = useRef(navigate);
  navigateRef.current = navigate;
  const toastRef = useRef(showToast);
  toastRef.current = showToast;
  const spaceRef = useRef(space);
  spaceRef.current = space;
  const open = useCallback((room: string) => navigateRef.current(roomPathOf(room)), []);
  const use = useCallback(async (room: string) => {
    const started = spaceRef.current;
    if (running.current || !started) return;
    running.current = true;
    setPromoting(room);
    try {
      const id = await promoteWork(started, room);
      if (spaceRef.current !== started) return;
      navigateRef.current(roomPathOf(id));
    } catch (error) {
      logger.warn(TAG, "using a template failed:", error);
      if (spaceRef.current !== started) return;
      const message = error instanceof Error && error.message ? error.message : "";
      toastRef.current(message || "Failed to create Work from template", "error");
    } finally {
      running.current = false;
      setPromoting(null);
    }
  }, []);
  const onUse = useCallback((room: string) => void use(room), [use]);

  const chooseTab = (next: WorksTab) => {
    setTab(next);
    setLimit(WORKS_PAGE);
  };

  const countOf = (t: WorksTab): string =>
    t === "schedules"
      ? schedules === null
        ? "—"
        : String(schedules.length)
      : String(groups[t].length);

  let body;
  if (tab === "schedules") {
    if (schedules === null && !schedulesError)
      body = <p className="px-4 py-6 text-[13px]">Loading schedules…</p>;
    else if (schedulesError)
      body = (
        <p role="alert" className="px-4 py-6 text-[13px] text-bad">
          {schedulesError}
        </p>
      );
    else if (!schedules || schedules.length === 0) body = null;
    else {
      const paging = worksPaging(schedules.length, limit);
      body = (
        <>
          {schedules.slice(0, paging.shown).map((s) => (
            <ScheduleRow
              key={s.room_id + s.name}
              schedule={s}
              agent={byId.get(s.target_agent)}
              phone={phone}
              onOpen={open}
            />
          ))}
          <MoreRows
            hidden={paging.hidden}
            more={paging.more}
            onMore={() => setLimit(limit + WORKS_PAGE)}
          />
        </>
      );
    }
  } else {
    const list = groups[tab];
    const paging = worksPaging(list.length, limit);
    body =
      list.length === 0 ? null : (
        <>
          {list.slice(0, paging.shown).map((room) => {
            const owner = byId.get(String(workKindOf(room).owner ?? ""));
            return tab === "templates" ? (
              <TemplateRow
                key={room.room_id}
                room={room}
                owner={owner}
                phone={phone}
                running={promoting === room.room_id}
                disabled={promoting !== null}
                onOpen={open}
                onUse={onUse}
              />
            ) : (
              <WorkRow key={room.room_id} room={room} owner={owner} phone={phone} onOpen={open} />
            );
          })}
          <MoreRows
            hidden={paging.hidden}
            more={paging.more}
            onMore={() => setLimit(limit + WORKS_PAGE)}
          />
        </>
      );
  }
  const empty = EMPTY[tab];

  return (
    <section
      data-page="Works"
      className={cx("mx-auto w-full max-w-4xl px-4 py-6 sm:px-6", phone && "pb-20")}
    >
      <h1 className="text-xl font-semibold text-ink">Works</h1>
      <div role="radiogroup" aria-label="Works" className="mt-4 flex flex-wrap gap-1.5">
        {WORKS_TABS.map((t) => (
          <button
            key={t}
            type="button"
            role="radio"
            aria-checked={t === tab}
            onClick={() => chooseTab(t)}
            className={cx(
              "h-8 rounded-full px-3 text-[13px] font-medium",
              t === tab ? "bg-ink text-(--bg-base)" : "bg-surface-2 text-(--text-secondary)",
            )}
          >
            {TAB_LABELS[t]} <span className="opacity-70">{countOf(t)}</span>
          </button>
        ))}
      </div>
      <div
        data-works-list={tab}
        className="mt-4 overflow-hidden rounded-xl border border-(--border-soft)"
      >
        {body ?? <EmptyState icon={empty.icon} title={empty.title} description={empty.line} />}
      </div>
      {ownPhoneBar && <TeamsPhoneTabs current="works" chats={chats} />}
    </section>
  );
}

export default WorksPage;
