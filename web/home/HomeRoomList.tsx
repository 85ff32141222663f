// The Work and Conversations tabs' lists: one row per task, document, direct
// message or channel, in a virtual list that scrolls on its own. Tasks and
// channels offer their delete action: a hover button with a pointer, a long
// press (and its action sheet) on touch screens.

import { memo, useEffect, useRef, useState } from "react";
import type { Agent, RoomListEntry } from "../core/dashboardRules";
import { dmPeer, isDm, isWhatsAppRoom, lastMessagePreview } from "../core/roomRecords";
import { ReadTick } from "../conversations/ReadTick";
import { useReadReceipts } from "../conversations/useReadReceipts";
import { AgentAvatar } from "../ui/AgentAvatar";
import { Chip, type ChipTone } from "../ui/Chip";
import { Icon } from "../ui/Icon";
import { InitialsBadge } from "../ui/InitialsBadge";
import { RowActionSheet } from "../ui/RowActionSheet";
import { cx } from "../ui/styleClasses";
import { formatListTime } from "../ui/time";
import { UnreadPill } from "../ui/UnreadPill";
import { useLongPress } from "../ui/useLongPress";
import { useVirtualList } from "../ui/useVirtualList";
import { DOC_STATUS_LABELS, type DocStatus } from "../ui/docStatus";
import { docStatusOf, taskStatusOf } from "./board";
import { PageLink } from "./PageLink";

export interface DeleteTarget {
  room: string;
  name: string;
  task: boolean;
}

const TASK_LOOKS: Readonly<Record<string, { label: string; tone: ChipTone; icon: string }>> = {
  todo: { label: "To do", tone: "neutral", icon: "text-(--text-tertiary)" },
  in_progress: { label: "In progress", tone: "accent", icon: "text-accent" },
  blocked: { label: "Blocked", tone: "bad", icon: "text-bad" },
  done: { label: "Done", tone: "good", icon: "text-good" },
  cancelled: { label: "Cancelled", tone: "neutral", icon: "text-(--text-tertiary)" },
};

const DOC_TONES: Readonly<Record<DocStatus, ChipTone>> = {
  draft: "neutral",
  in_review: "info",
  approved: "good",
  archived: "neutral",
};

/** "Task", followed by the priority unless it is medium or missing. */
export function taskLine(priority: unknown): string {
  return typeof priority === "string" && priority !== "" && priority !== "medium"
    ? `Task · ${priority} priority`
    : "Task";
}

/** "No versions yet", "1 version", "<n> versions". */
export function versionsLabel(count: unknown): string {
  const n = typeof count === "number" && count > 0 ? count : 0;
  if (n === 0) return "No versions yet";
  return `${n} ${n === 1 ? "version" : "versions"}`;
}

/** Whether the screen is touch-first: long presses instead of hover buttons. */
export function isTouchScreen(): boolean {
  try {
    return window.matchMedia("(pointer: coarse)").matches;
  } catch {
    return false;
  }
}

/** Whether the element has come within 200 px of the visible area, once. */
function useNear(ref: React.RefObject<HTMLElement | null>, enabled: boolean): boolean {
  const [near, setNear] = useState(false);
  useEffect(() => {
    const el = ref.current;
    if (!enabled || near || !el) return;
    if (typeof IntersectionObserver === "undefined") {
      setNear(true);
      return;
    }
    const observer = new IntersectionObserver(
      (entries) => {
        if (entries.some((e) => e.isIntersecting)) setNear(true);
      },
      { rootMargin: "200px" },
    );
    observer.observe(el);
    return () => observer.disconnect();
  }, [ref, enabled, near]);
  return near;
}

function OwnTick({ room, me, index }: { room: string; me: string; index: number }) {
  const readThrough = useReadReceipts(room, me);
  return (
    <ReadTick
      className="mr-1 align-[-1px]"
      status={typeof readThrough === "number" && readThrough >= index ? "read" : "sent"}
    />
  );
}

export interface RowContext {
  me: string | null;
  agents: ReadonlyMap<string, Agent>;
  online: ReadonlySet<string>;
  touch: boolean;
  onDelete: (target: DeleteTarget) => void;
}

const nameOf = (ctx: RowContext, id: string) => ctx.agents.get(id)?.name ?? id;

function Preview({
  room,
  ctx,
  fallback,
  near,
}: {
  room: RoomListEntry;
  ctx: RowContext;
  fallback: string;
  near: boolean;
}) {
  const last = room.last_message;
  if (!last) return <>{fallback}</>;
  const mine = ctx.me !== null && last.from === ctx.me;
  const customer = isWhatsAppRoom(room) && ctx.agents.get(last.from)?.agent_type === "user";
  const text = lastMessagePreview(last, ctx.me, isDm(room.room_id) || customer, (id) =>
    nameOf(ctx, id),
  );
  return (
    <>
      {mine && near && ctx.me !== null && (
        <OwnTick room={room.room_id} me={ctx.me} index={last.index} />
      )}
      {text}
    </>
  );
}

const ROW_CLASS =
  "group relative flex min-h-14 items-center gap-3 border-b border-(--border-soft) px-3 py-2 last:border-b-0 hover:bg-(--bg-hover)";

const HomeRoomRow = memo(function HomeRoomRow({
  room,
  ctx,
}: {
  room: RoomListEntry;
  ctx: RowContext;
}) {
  const box = useRef<HTMLDivElement>(null);
  const [sheet, setSheet] = useState(false);
  const type = room.kind?.type;
  const dm = isDm(room.room_id);
  const task = type === "task";
  const doc = type === "doc";
  const deletable = task || (!dm && !doc);
  const target: DeleteTarget = { room: room.room_id, name: room.name || room.room_id, task };
  const deleteLabel = task ? "Delete task" : "Delete channel";
  const press = useLongPress(ctx.touch && deletable ? () => setSheet(true) : null);
  const last = room.last_message;
  const near = useNear(box, !!last && ctx.me !== null && last.from === ctx.me);
  const time = room.last_activity_at;
  const id = encodeURIComponent(room.room_id);

  let tile;
  let title = room.name || room.room_id;
  let line;
  let chip = null;
  if (task) {
    const status = taskStatusOf(room);
    const look = TASK_LOOKS[status] ?? TASK_LOOKS.todo!;
    tile = (
      <span
        className={cx(
          "flex size-7 shrink-0 items-center justify-center rounded-lg bg-surface-2",
          look.icon,
        )}
      >
        <Icon name="task" size={16} />
      </span>
    );
    line = taskLine(room.kind?.priority);
    chip = <Chip tone={look.tone}>{look.label}</Chip>;
  } else if (doc) {
    const status = docStatusOf(room) as DocStatus;
    tile = (
      <span className="flex size-7 shrink-0 items-center justify-center rounded-lg bg-surface-2 text-(--text-secondary)">
        <Icon name="doc" size={16} />
      </span>
    );
    const description =
      typeof room.kind?.description === "string" ? room.kind.description.trim() : "";
    const updated =
      typeof room.kind?.updated_at_ms === "number" ? room.kind.updated_at_ms : undefined;
    line =
      description ||
      versionsLabel(room.kind?.version_count) +
        (updated !== undefined ? ` · ${formatListTime(updated)}` : "");
    chip = (
      <Chip tone={DOC_TONES[status] ?? "neutral"}>
        {DOC_STATUS_LABELS[status] ?? DOC_STATUS_LABELS.draft}
      </Chip>
    );
  } else if (dm) {
    const peer = dmPeer(room.room_id, ctx.me) ?? "";
    const agent = ctx.agents.get(peer);
    title = agent?.name || room.name || peer;
    tile = (
      <span className="relative inline-flex shrink-0">
        <AgentAvatar
          name={title}
          agentId={peer}
          agentType={agent?.agent_type}
          size={ctx.touch ? 48 : 36}
        />
        {ctx.online.has(peer) && (
          <span className="absolute -right-0.5 -bottom-0.5 size-2.5 rounded-full border-2 border-(--bg-base) bg-good" />
        )}
      </span>
    );
    line = <Preview room={room} ctx={ctx} fallback="Direct message" near={near} />;
  } else {
    tile = <InitialsBadge name={title} seed={room.room_id} size={ctx.touch ? 48 : 32} square />;
    const description = typeof room.kind?.description === "string" ? room.kind.description : "";
    line = (
      <Preview
        room={room}
        ctx={ctx}
        fallback={room.name ? description || room.room_id : room.room_id}
        near={near}
      />
    );
  }

  return (
    <div ref={box} className={ROW_CLASS} data-room-row={room.room_id} {...press}>
      <PageLink
        to={doc ? `/dashboard/documents/${id}` : `/dashboard/rooms/${id}`}
        className="absolute inset-0"
        aria-label={title}
      />
      {tile}
      <span className="pointer-events-none min-w-0 flex-1">
        <span
          className={cx(
            "block truncate text-sm font-medium text-ink",
            task && taskStatusOf(room) === "done" && "line-through opacity-60",
          )}
        >
          {title}
        </span>
        <span className="block truncate text-[12px] text-(--text-tertiary)">{line}</span>
      </span>
      {chip && <span className="pointer-events-none hidden sm:inline-flex">{chip}</span>}
      <span className="pointer-events-none flex shrink-0 flex-col items-end gap-1">
        {time !== undefined && (
          <span className="text-[11px] text-(--text-tertiary)">{formatListTime(time)}</span>
        )}
        <UnreadPill count={room.muted ? 0 : room.unread_count} />
      </span>
      {deletable && !ctx.touch && (
        <button
          type="button"
          aria-label={deleteLabel}
          title={deleteLabel}
          onClick={() => ctx.onDelete(target)}
          className="relative hidden size-7 items-center justify-center rounded-md text-(--text-tertiary) group-hover:inline-flex hover:text-bad"
        >
          <Icon name="trash" size={14} />
        </button>
      )}
      {sheet && (
        <RowActionSheet
          title={title}
          onClose={() => setSheet(false)}
          actions={[
            {
              label: deleteLabel,
              icon: <Icon name="trash" size={16} />,
              danger: true,
              onSelect: () => {
                setSheet(false);
                ctx.onDelete(target);
              },
            },
          ]}
        />
      )}
    </div>
  );
});

const ESTIMATE = 60;

export function HomeRoomList({ rooms, ctx }: { rooms: readonly RoomListEntry[]; ctx: RowContext }) {
  const scroller = useRef<HTMLDivElement>(null);
  const list = useVirtualList<HTMLDivElement, HTMLDivElement>({
    count: rooms.length,
    getScrollElement: () => scroller.current,
    estimateSize: () => ESTIMATE,
    getItemKey: (i) => rooms[i]?.room_id ?? i,
    overscan: 6,
    // Rows for a window's height before the list's own size is measured.
    initialRect: { width: 0, height: window.innerHeight },
  });
  return (
    <div
      ref={scroller}
      data-home-list=""
      className="max-h-[calc(100*var(--vh)-14rem)] min-h-0 overflow-y-auto rounded-xl border border-(--border-soft) lg:max-h-none lg:flex-1"
    >
      <div style={{ height: list.getTotalSize(), position: "relative" }}>
        {list.getVirtualItems().map((v) => {
          const room = rooms[v.index];
          if (!room) return null;
          return (
            <div
              key={v.key}
              ref={list.measureElement}
              data-index={v.index}
              style={{
                position: "absolute",
                top: 0,
                left: 0,
                width: "100%",
                transform: `translateY(${v.start}px)`,
              }}
            >
              <HomeRoomRow room={room} ctx={ctx} />
            </div>
          );
        })}
      </div>
    </div>
  );
}
