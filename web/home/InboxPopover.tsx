// The Inbox: reviews asked of the member, unread document discussions and
// threads with unread replies, opened from the sidebar (a popover beside its
// button, a full-screen sheet on phones) or at "/dashboard/inbox".

import { useCallback, useEffect, useMemo, useRef, useState, type KeyboardEvent } from "react";
import { useAuthState } from "../core/AuthProvider";
import {
  useDashboardActions,
  useDashboardAgents,
  useDashboardRooms,
} from "../core/DashboardProvider";
import { roomPath } from "../core/roomRecords";
import { AgentAvatar } from "../ui/AgentAvatar";
import { MobileHeader } from "../ui/MobileHeader";
import { cx, TEXT_BUTTON_CLASS, underlineTabClass } from "../ui/styleClasses";
import { isShown } from "../ui/useFocusTrap";
import { getUiZoom } from "../dashboard/getUiZoom";
import { useAppNavigate } from "../dashboard/useAppNavigate";
import {
  markAllRead,
  useInboxPlacement,
  useLatestReplies,
  useThreadAnchors,
  useThreadList,
} from "./inboxHooks";
import {
  bucketByDay,
  buildInboxItems,
  countInboxItems,
  DAY_BUCKETS,
  docsAwaitingMyReview,
  filterInboxItems,
  groupInboxItems,
  INBOX_TABS,
  inboxRow,
  inboxRowLabel,
  shortTime,
  unreadDocDiscussions,
  unreadThreads,
  type InboxItem,
  type InboxRow,
  type InboxTab,
  type RowContext,
} from "./inboxRules";

const EMPTY_TEXT: Record<Exclude<InboxTab, "all">, string> = {
  reviews: "No docs are waiting on your review.",
  discussions: "No unread doc discussions.",
  replies: "No unread replies in your threads.",
};

const FOCUSABLE =
  'a[href],button:not([disabled]),input:not([disabled]),select:not([disabled]),textarea:not([disabled]),[tabindex]:not([tabindex="-1"])';

export interface InboxPopoverProps {
  onClose: () => void;
  /** Called after a row opened its item. */
  afterOpen: () => void;
  /** The selector of the sidebar button that opened the inbox; absent on the page route. */
  anchor?: string;
}

/** Whether `el` sits inside a dialog or menu other than `own`. */
function inOtherLayer(el: Element | null, own: HTMLElement | null): boolean {
  const layer = el?.closest('[role="dialog"],[role="menu"],[role="alertdialog"]');
  return Boolean(layer && layer !== own);
}

export function InboxPopover({ onClose, afterOpen, anchor }: InboxPopoverProps) {
  const { space } = useAuthState();
  const session = useAuthState();
  const { rooms, roomsByKind } = useDashboardRooms();
  const { agents, currentAgentId } = useDashboardAgents();
  const { refreshRooms } = useDashboardActions();
  const navigate = useAppNavigate();
  const me = currentAgentId ?? session.agentId ?? null;

  const list = useThreadList("unread");
  const threads = useMemo(() => unreadThreads(list.threads), [list.threads]);
  const anchors = useThreadAnchors(space, threads);
  const latest = useLatestReplies(space, threads);

  const docs = roomsByKind.doc;
  const awaiting = useMemo(() => docsAwaitingMyReview(docs, me), [docs, me]);
  const discussions = useMemo(() => unreadDocDiscussions(docs, awaiting), [docs, awaiting]);
  const items = useMemo(
    () => buildInboxItems(awaiting, threads, discussions),
    [awaiting, threads, discussions],
  );
  const counts = countInboxItems(items);
  const [tab, setTab] = useState<InboxTab>("all");

  const ctx = useMemo<RowContext>(() => {
    const names = new Map(agents.map((a) => [a.agent_id, a.name]));
    const byId = new Map(rooms.map((r) => [r.room_id, r]));
    return {
      me,
      nameOf: (id) => names.get(id) || undefined,
      roomOf: (id) => byId.get(id),
      anchorOf: (id) => anchors.get(id),
      repliesOf: (id) => latest.get(id),
    };
  }, [agents, rooms, me, anchors, latest]);
  const agentTypes = useMemo(
    () => new Map(agents.map((a) => [a.agent_id, a.agent_type])),
    [agents],
  );

  // ---- Placement, focus and closing

  const ref = useRef<HTMLDivElement>(null);
  const placement = useInboxPlacement(ref, anchor);
  const sheet = placement === null;
  const modal = sheet || (anchor !== undefined && window.innerWidth / getUiZoom() < 1024);
  const openedRef = useRef(true);
  const close = useCallback(() => {
    if (!openedRef.current) return;
    openedRef.current = false;
    onClose();
  }, [onClose]);

  useEffect(() => {
    const opener = document.activeElement as HTMLElement | null;
    ref.current?.focus({ preventScroll: true });
    return () => {
      if (opener && opener.isConnected) opener.focus({ preventScroll: true });
    };
  }, []);

  useEffect(() => {
    if (anchor === undefined) return;
    const onPress = (e: MouseEvent) => {
      const target = e.target as Element | null;
      if (!target || !ref.current || ref.current.contains(target)) return;
      if (ref.current.closest("[inert]")) return;
      if (target.closest(anchor)) return;
      if (inOtherLayer(target, ref.current)) return;
      close();
    };
    document.addEventListener("mousedown", onPress);
    return () => document.removeEventListener("mousedown", onPress);
  }, [anchor, close]);

  useEffect(() => {
    const onKey = (e: globalThis.KeyboardEvent) => {
      const own = ref.current;
      // A page kept in a hidden tab listens to nothing.
      if (!own || own.closest("[inert]") || inOtherLayer(document.activeElement, own)) return;
      if (e.key === "Escape") {
        if (e.defaultPrevented) return;
        e.preventDefault();
        close();
        return;
      }
      if (e.key !== "Tab" || !modal) return;
      const focusable = Array.from(own.querySelectorAll<HTMLElement>(FOCUSABLE)).filter(isShown);
      e.preventDefault();
      if (focusable.length === 0) {
        own.focus({ preventScroll: true });
        return;
      }
      const at = focusable.indexOf(document.activeElement as HTMLElement);
      const next = e.shiftKey
        ? at <= 0
          ? focusable.length - 1
          : at - 1
        : at === -1 || at === focusable.length - 1
          ? 0
          : at + 1;
      focusable[next]!.focus();
    };
    document.addEventListener("keydown", onKey);
    return () => document.removeEventListener("keydown", onKey);
  }, [close, modal]);

  // ---- Opening and marking

  const open = (item: InboxItem) => {
    if (item.kind === "reply") {
      navigate(`/dashboard/rooms/${encodeURIComponent(item.thread.parentRoomId)}`, {
        state: {
          targetMessageIndex: item.thread.anchorIndex,
          openThread: item.thread.threadRoomId,
        },
      });
    } else {
      navigate(roomPath(item.room));
    }
    afterOpen();
  };

  const [marking, setMarking] = useState(false);
  const [message, setMessage] = useState("");
  const markingRef = useRef(false);
  const mountedRef = useRef(true);
  useEffect(
    () => () => {
      mountedRef.current = false;
    },
    [],
  );

  const markAll = async () => {
    if (markingRef.current || space === null) return;
    markingRef.current = true;
    setMarking(true);
    setMessage("");
    try {
      const text = await markAllRead({
        space,
        threads,
        discussions,
        latest,
        reloadThreads: list.reload,
        refreshRooms,
        stillOpen: () => mountedRef.current,
      });
      if (mountedRef.current) setMessage(text);
    } finally {
      markingRef.current = false;
      if (mountedRef.current) setMarking(false);
    }
  };

  const canMark = threads.length > 0 || discussions.length > 0;
  const markButton = canMark ? (
    <button
      type="button"
      className={TEXT_BUTTON_CLASS}
      disabled={marking}
      onClick={() => void markAll()}
    >
      {marking ? "Marking…" : "Mark all read"}
    </button>
  ) : null;

  // ---- List

  const shown = filterInboxItems(items, tab);
  const threadTab = tab === "all" || tab === "replies";
  const now = Date.now();
  const renderRow = (item: InboxItem) => {
    const row = inboxRow(item, ctx);
    return (
      <InboxRowView
        key={item.id}
        row={row}
        label={inboxRowLabel(item.kind, row)}
        agentType={row.whoId ? agentTypes.get(row.whoId) : undefined}
        now={now}
        onOpen={() => open(item)}
      />
    );
  };

  let body;
  if (shown.length === 0) {
    if (list.loading && threadTab) body = <p className="px-4 py-6 text-sm text-muted">Loading…</p>;
    else if (counts.all === 0 || tab === "all") {
      body = (
        <div className="px-4 py-8 text-center">
          <p className="text-sm font-semibold text-ink">You're all caught up</p>
          <p className="mt-1 text-sm text-muted">Reviews and replies for you show up here.</p>
        </div>
      );
    } else
      body = (
        <p className="px-4 py-6 text-sm text-muted">{EMPTY_TEXT[tab as keyof typeof EMPTY_TEXT]}</p>
      );
  } else {
    const groups = groupInboxItems(shown);
    const days = bucketByDay(
      [...groups.discussions, ...groups.replies],
      (item) => (item.kind === "reply" ? item.thread.lastActivityAt : item.room.last_activity_at),
      now,
    );
    body = (
      <>
        {groups.waiting.length > 0 && (
          <InboxSection title="Waiting on you">{groups.waiting.map(renderRow)}</InboxSection>
        )}
        {DAY_BUCKETS.map(
          (bucket) =>
            days[bucket.id].length > 0 && (
              <InboxSection key={bucket.id} title={bucket.label}>
                {days[bucket.id].map(renderRow)}
              </InboxSection>
            ),
        )}
        {list.loading && threads.length === 0 && threadTab && (
          <p className="px-4 py-3 text-sm text-muted">Loading threads…</p>
        )}
      </>
    );
  }

  const onTabKey = (e: KeyboardEvent<HTMLDivElement>) => {
    if (e.key !== "ArrowRight" && e.key !== "ArrowLeft") return;
    const at = INBOX_TABS.findIndex((t) => t.id === tab);
    const next =
      INBOX_TABS[(at + (e.key === "ArrowRight" ? 1 : INBOX_TABS.length - 1)) % INBOX_TABS.length]!;
    setTab(next.id);
    e.currentTarget.querySelector<HTMLElement>(`[data-tab="${next.id}"]`)?.focus();
  };

  return (
    <div
      ref={ref}
      role="dialog"
      aria-label="Inbox"
      aria-modal={modal ? true : undefined}
      tabIndex={-1}
      data-testid="inbox-popover"
      className={cx(
        "fixed z-50 flex flex-col bg-(--bg-base) outline-none",
        sheet
          ? "inset-0"
          : "max-h-[70vh] overflow-hidden rounded-2xl border border-(--border-subtle) shadow-2xl animate-[fade-in_120ms_ease-out]",
      )}
      style={
        placement ? { left: placement.left, top: placement.top, width: placement.width } : undefined
      }
    >
      {sheet ? (
        <MobileHeader lead="back" onBack={close} title="Inbox" actions={markButton} />
      ) : (
        <div className="flex items-center gap-2 px-4 pt-3 pb-2">
          <h2 className="text-base font-semibold text-ink">Inbox</h2>
          {counts.all > 0 && <span className="text-sm text-muted">{counts.all}</span>}
          <span className="ml-auto">{markButton}</span>
        </div>
      )}
      <p role="alert" className="px-4 text-sm text-(--danger)">
        {message}
      </p>
      <div role="tablist" aria-label="Inbox" className="flex gap-3 px-4" onKeyDown={onTabKey}>
        {INBOX_TABS.map((t) => (
          <button
            key={t.id}
            type="button"
            role="tab"
            data-tab={t.id}
            aria-selected={tab === t.id}
            tabIndex={tab === t.id ? 0 : -1}
            className={underlineTabClass(tab === t.id)}
            onClick={() => setTab(t.id)}
          >
            {t.label}
            {counts[t.id] > 0 && (
              <>
                {" "}
                <span className="text-xs">{counts[t.id]}</span>
              </>
            )}
          </button>
        ))}
      </div>
      <div role="tabpanel" className="min-h-0 flex-1 overflow-y-auto pb-2">
        {body}
      </div>
    </div>
  );
}

function InboxSection({ title, children }: { title: string; children: React.ReactNode }) {
  return (
    <section aria-label={title} className="pt-2">
      <h3 className="px-4 pb-1 text-xs font-semibold text-muted uppercase">{title}</h3>
      <ul>{children}</ul>
    </section>
  );
}

interface InboxRowViewProps {
  row: InboxRow;
  label: string;
  agentType: string | undefined;
  now: number;
  onOpen: () => void;
}

function InboxRowView({ row, label, agentType, now, onOpen }: InboxRowViewProps) {
  return (
    <li>
      <button
        type="button"
        aria-label={label}
        onClick={onOpen}
        className={cx(
          "flex w-full items-start gap-3 px-4 py-2 text-left hover:bg-surface-2",
          row.unread && "bg-(--accent-wash)",
        )}
      >
        <AgentAvatar
          name={row.who}
          agentId={row.whoType === "agent" ? row.whoId : undefined}
          agentType={agentType}
          size={40}
        />
        <span className="min-w-0 flex-1">
          <span className="line-clamp-2 text-sm text-(--text-secondary)">
            <b className="text-ink">{row.who}</b> {row.verb}{" "}
            <span className={row.unread ? "font-semibold text-ink" : undefined}>{row.title}</span>
            {" · "}
            {row.where}
          </span>
          {row.snippet !== undefined && (
            <span className="block truncate text-sm text-muted">{row.snippet}</span>
          )}
        </span>
        <span className="flex shrink-0 flex-col items-end gap-1">
          {row.time !== undefined && (
            <span className="text-xs text-muted">{shortTime(row.time, now)}</span>
          )}
          {row.unread && (
            <span data-testid="unread-dot" className="size-2 rounded-full bg-(--accent)" />
          )}
        </span>
      </button>
    </li>
  );
}

export default InboxPopover;
