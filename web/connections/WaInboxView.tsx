// The customer inbox: every WhatsApp customer room of the space, newest
// conversation first, with its hand-off status and unread count, filtered
// to the conversations that need staff or are unread. The Business home and
// "/dashboard/customers".

import { memo, useEffect, useMemo, useRef, useState, useSyncExternalStore } from "react";
import { useDashboardAgents, useDashboardRooms } from "../core/DashboardProvider";
import type { Agent, RoomListEntry } from "../core/dashboardRules";
import {
  isDm,
  isWhatsAppRoom,
  lastMessagePreview,
  roomBadgeCount,
  sortByActivity,
} from "../core/roomRecords";
import { PageLink } from "../home/PageLink";
import { useAppNavigate, useTabTitle } from "../dashboard/useAppNavigate";
import { useWideLayout } from "../dashboard/useLayoutWidth";
import { Chip } from "../ui/Chip";
import { EmptyState } from "../ui/EmptyState";
import { Icon } from "../ui/Icon";
import { InitialsBadge } from "../ui/InitialsBadge";
import { MobileHeader } from "../ui/MobileHeader";
import { Spinner } from "../ui/Spinner";
import { cx, HEADER_BUTTON_CLASS } from "../ui/styleClasses";
import { formatListTime } from "../ui/time";
import { UnreadPill } from "../ui/UnreadPill";
import { usePullToRefresh } from "../ui/usePullToRefresh";
import { useVirtualList } from "../ui/useVirtualList";
import { isWhatsAppSenderId } from "../ui/whatsAppSender";
import { CustomerStates } from "./customerStates";
import {
  CUSTOMER_FILTERS,
  CUSTOMER_STATUS_LOOKS,
  customerDisplayName,
  customerFilterCounts,
  customerRowLabel,
  customerStatus,
  matchesCustomerFilter,
  type CustomerFilter,
  type CustomerStatus,
} from "./customerStatus";

interface CustomerRow {
  room: RoomListEntry;
  name: string;
  status: CustomerStatus;
  unread: number;
}

const EMPTY_FILTER_TEXT: Record<Exclude<CustomerFilter, "all">, string> = {
  staff: "No customers need staff",
  unread: "No unread conversations",
};

function RefreshButton({ busy, onRefresh }: { busy: boolean; onRefresh: () => void }) {
  return (
    <button
      type="button"
      aria-label="Refresh customer statuses"
      title="Refresh customer statuses"
      disabled={busy}
      onClick={onRefresh}
      className={cx(HEADER_BUTTON_CLASS, "disabled:opacity-60")}
    >
      <Icon name="refresh" size={18} className={busy ? "animate-spin" : undefined} />
    </button>
  );
}

interface RowProps {
  row: CustomerRow;
  me: string | null;
  names: ReadonlyMap<string, Agent>;
  onOpen: (room: string) => void;
}

const CustomerRowView = memo(function CustomerRowView({ row, me, names, onOpen }: RowProps) {
  const { room, name, status, unread } = row;
  const look = CUSTOMER_STATUS_LOOKS[status];
  const last = room.last_message;
  const customer = room.kind?.customer;
  const preview = last
    ? lastMessagePreview(
        last,
        me,
        isDm(room.room_id) || isWhatsAppSenderId(last.from) || last.from === customer,
        (id) => names.get(id)?.name ?? id,
      )
    : "No messages yet";
  return (
    <button
      type="button"
      data-testid="wa-customer-row"
      data-room-id={room.room_id}
      aria-label={customerRowLabel(name, status, unread)}
      onClick={() => onOpen(room.room_id)}
      className="flex w-full items-center gap-3 border-b border-(--border-soft) px-4 py-2.5 text-left hover:bg-(--bg-hover)"
    >
      <InitialsBadge name={name} seed={room.room_id} size={44} />
      <span className="min-w-0 flex-1">
        <span className="flex items-baseline gap-2">
          <span className="min-w-0 flex-1 truncate text-sm font-medium text-ink">{name}</span>
          {room.last_activity_at !== undefined && (
            <span className="shrink-0 text-[11px] text-(--text-tertiary)">
              {formatListTime(room.last_activity_at)}
            </span>
          )}
        </span>
        <span className="mt-0.5 flex items-center gap-2">
          <span className="min-w-0 flex-1 truncate text-[12.5px] text-(--text-tertiary)">
            {preview}
          </span>
          <UnreadPill count={unread} />
        </span>
        <span className="mt-1 flex items-center gap-1.5">
          <Chip tone={look.tone} dot title={look.tooltip}>
            {look.label}
          </Chip>
          {status === "checking" && <Spinner className="size-3" />}
        </span>
      </span>
    </button>
  );
});

const ROW_ESTIMATE = 84;

function CustomerList({
  rows,
  me,
  names,
  onOpen,
  scroller,
}: {
  rows: readonly CustomerRow[];
  me: string | null;
  names: ReadonlyMap<string, Agent>;
  onOpen: (room: string) => void;
  scroller: React.RefObject<HTMLElement | null>;
}) {
  const list = useVirtualList<HTMLElement, HTMLDivElement>({
    count: rows.length,
    getScrollElement: () => scroller.current,
    estimateSize: () => ROW_ESTIMATE,
    getItemKey: (i) => rows[i]?.room.room_id ?? i,
    overscan: 6,
    initialRect: { width: 0, height: window.innerHeight },
  });
  return (
    <div
      role="list"
      aria-label="Customers"
      className="relative"
      style={{ height: list.getTotalSize() }}
    >
      {list.getVirtualItems().map((item) => (
        <div
          key={item.key}
          ref={list.measureElement}
          data-index={item.index}
          role="listitem"
          className="absolute top-0 left-0 w-full"
          style={{ transform: `translateY(${item.start}px)` }}
        >
          <CustomerRowView row={rows[item.index]!} me={me} names={names} onOpen={onOpen} />
        </div>
      ))}
    </div>
  );
}

function PullIndicator({
  distance,
  refreshing,
  threshold,
}: {
  distance: number;
  refreshing: boolean;
  threshold: number;
}) {
  if (distance <= 0 && !refreshing) return null;
  const text = refreshing
    ? "Refreshing..."
    : distance >= threshold
      ? "Release to refresh"
      : "Pull to refresh";
  return (
    <div
      className="flex items-center justify-center gap-2 overflow-hidden text-[12px] text-(--text-tertiary)"
      style={{ height: refreshing ? 40 : distance }}
    >
      <Icon name="refresh" size={16} className={refreshing ? "animate-spin" : undefined} />
      {text}
    </div>
  );
}

export default function WaInboxView() {
  useTabTitle("Inbox");
  const { rooms } = useDashboardRooms();
  const { agents, currentAgentId } = useDashboardAgents();
  const navigate = useAppNavigate();
  const wide = useWideLayout();
  const [filter, setFilter] = useState<CustomerFilter>("all");
  const [client] = useState(() => new CustomerStates());
  const { states, busy, tick } = useSyncExternalStore(client.subscribe, client.getSnapshot);
  const scroller = useRef<HTMLDivElement | null>(null);

  const customers = useMemo(() => sortByActivity(rooms.filter(isWhatsAppRoom)), [rooms]);
  const idsKey = useMemo(() => customers.map((r) => r.room_id).join("\n"), [customers]);
  const names = useMemo(() => new Map(agents.map((a) => [a.agent_id, a])), [agents]);

  useEffect(() => {
    client.start();
    const onFocus = () => void client.focus();
    window.addEventListener("focus", onFocus);
    return () => {
      window.removeEventListener("focus", onFocus);
      client.stop();
    };
  }, [client]);

  useEffect(() => {
    void client.setRooms(idsKey === "" ? [] : idsKey.split("\n"));
  }, [client, idsKey]);

  const rows = useMemo<CustomerRow[]>(() => {
    const now = Date.now();
    return customers.map((room) => ({
      room,
      name: customerDisplayName(room.name || room.room_id),
      status: customerStatus(states.get(room.room_id), now),
      unread: roomBadgeCount(room),
    }));
    // `tick` marks the end of a take-over: the statuses are read again.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [customers, states, tick]);
  const counts = useMemo(() => customerFilterCounts(rows), [rows]);
  const shown = useMemo(
    () => (filter === "all" ? rows : rows.filter((row) => matchesCustomerFilter(filter, row))),
    [rows, filter],
  );

  const refresh = () => client.refresh();
  const pull = usePullToRefresh(refresh, !wide);
  const setScroller = (el: HTMLDivElement | null) => {
    scroller.current = el;
    pull.containerRef(el);
  };
  const open = useMemo(
    () => (room: string) => navigate(`/dashboard/rooms/${encodeURIComponent(room)}`),
    [navigate],
  );
  const refreshButton = <RefreshButton busy={busy} onRefresh={() => void refresh()} />;
  const count = customers.length;

  let body;
  if (count === 0) {
    body = (
      <EmptyState
        size="lg"
        icon="phone"
        title="No customers on WhatsApp yet"
        description={
          <>
            Connect a WhatsApp number in{" "}
            <PageLink to="/dashboard/connections/whatsapp" className="text-accent underline">
              Connections
            </PageLink>{" "}
            to start receiving customer conversations.
          </>
        }
      />
    );
  } else {
    body = (
      <>
        <div role="tablist" aria-label="Filter customers" className="flex gap-1.5 px-4 py-2">
          {CUSTOMER_FILTERS.map((f) => (
            <button
              key={f.id}
              type="button"
              role="tab"
              aria-selected={f.id === filter}
              onClick={() => setFilter(f.id)}
              className={cx(
                "h-8 rounded-full px-3 text-[13px] font-medium",
                f.id === filter
                  ? "bg-ink text-(--bg-base)"
                  : "bg-surface-2 text-(--text-secondary)",
              )}
            >
              {f.label} <span className="opacity-70">{counts[f.id]}</span>
            </button>
          ))}
        </div>
        {shown.length === 0 && filter !== "all" ? (
          <EmptyState title={EMPTY_FILTER_TEXT[filter]} />
        ) : (
          <CustomerList
            rows={shown}
            me={currentAgentId}
            names={names}
            onOpen={open}
            scroller={scroller}
          />
        )}
      </>
    );
  }

  return (
    <section data-page="Customer inbox" className="h-[calc(100*var(--vh))] lg:h-full">
      <main aria-label="WhatsApp customer inbox" className="flex h-full min-h-0 flex-col">
        {wide ? (
          <header className="flex items-start gap-3 px-4 pt-5 pb-2">
            <div className="min-w-0 flex-1">
              <h1 className="text-lg font-semibold text-ink">Inbox</h1>
              <p className="text-[13px] text-(--text-tertiary)">
                WhatsApp customers, newest conversation first.
              </p>
            </div>
            {refreshButton}
          </header>
        ) : (
          <MobileHeader
            lead="drawer"
            title="Inbox"
            sub={`${count} WhatsApp ${count === 1 ? "customer" : "customers"}`}
            actions={refreshButton}
          />
        )}
        <div ref={setScroller} data-customer-list="" className="min-h-0 flex-1 overflow-y-auto">
          {!wide && (
            <PullIndicator
              distance={pull.pullDistance}
              refreshing={pull.isRefreshing}
              threshold={pull.threshold}
            />
          )}
          {body}
        </div>
      </main>
    </section>
  );
}
