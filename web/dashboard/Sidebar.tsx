// The sidebar's content: header row, navigation entries by edition, the
// conversation sections and the footer. `AppShell` places it as a fixed
// column, a peeking panel or a drawer.

import { useState, type MouseEvent, type ReactNode, type RefObject } from "react";
import { Link } from "react-router";
import type { Org } from "../core/sessionKeys";
import { visibleWorks, workProgress, isWorkComplete, type WorkKind } from "../home/workRules";
import { WorkStatusIcon } from "../home/WorkStatusIcon";
import { AgentAvatar } from "../ui/AgentAvatar";
import { Icon, type IconName } from "../ui/Icon";
import { cx, ICON_BUTTON_CLASS } from "../ui/styleClasses";
import { UnreadPill } from "../ui/UnreadPill";
import type { Agent, RoomListEntry } from "../core/dashboardRules";
import { dmPeer, isWhatsAppRoom, roomBadgeCount, roomPath } from "../core/roomRecords";
import { navIcon } from "./navIcons";
import {
  AGENTS_PATH,
  filterPath,
  isPlainClick,
  SKILLS_PATH,
  type EditionConfig,
  type NavItemId,
} from "./navRules";
import { NewMenu, type NewMenuProps } from "./NewMenu";
import { OrgSwitcher } from "./OrgSwitcher";
import { readSectionOpen, writeSectionOpen } from "./sidebarPrefs";

/** Rows a section shows before "Show all". */
const SECTION_ROWS = 5;

export interface SidebarProps {
  config: EditionConfig;
  org: Org;
  /** The active section id of the layout. */
  active: string;
  /** The entry the location belongs to (primary and "more" items). */
  current: NavItemId | null;
  /** The open room, if the page is one. */
  openRoomId: string | null;
  roomsByKind: Record<string, RoomListEntry[] | undefined>;
  agents: readonly Agent[];
  myId: string | null;
  online: ReadonlySet<string>;
  badges: Partial<Record<NavItemId, number>>;
  inboxCount: number;
  /** "column" on wide layouts, "drawer" on narrow ones. */
  placement: "column" | "drawer";
  hidden: boolean;
  onToggleHidden: () => void;
  onCloseDrawer: () => void;
  closeButtonRef?: RefObject<HTMLButtonElement | null>;
  onSearch?: () => void;
  newMenu: NewMenuProps;
  onNewMessage: () => void;
  onCreateRoom?: () => void;
  onOpenInbox?: () => void;
  inboxOpen?: boolean;
  onOpenAgents?: () => void;
  agentsOpen?: boolean;
  sseStatus?: string;
  sseError?: string | null;
  /** The account menu at the foot. */
  footer: ReactNode;
}

export function Sidebar(props: SidebarProps) {
  const { config, placement, hidden } = props;
  const hideLabel = hidden ? "Keep sidebar open" : "Hide sidebar";
  return (
    <nav aria-label="Sidebar" className="flex h-full min-h-0 flex-col bg-(--sidebar) text-ink">
      <div className="titlebar-spacer" data-window-drag="" />
      <div className="flex items-center gap-0.5 px-2 pt-2 pb-1">
        {/* The switcher takes what the buttons leave and truncates the
            name; sized to the name, it pushed the buttons past the column. */}
        <div className="min-w-0 flex-1">
          <OrgSwitcher org={props.org} variant="sidebar" />
        </div>
        {props.onSearch && (
          <button
            type="button"
            aria-label="Search"
            title="Search (⌘K)"
            className={ICON_BUTTON_CLASS}
            onClick={() => {
              props.onCloseDrawer();
              props.onSearch?.();
            }}
          >
            <Icon name="search" size={17} />
          </button>
        )}
        <NewMenu {...props.newMenu} />
        {placement === "column" ? (
          <button
            type="button"
            aria-label={hideLabel}
            title={`${hideLabel} (⌘\\)`}
            className={ICON_BUTTON_CLASS}
            onClick={props.onToggleHidden}
          >
            <Icon name="sidebar" size={17} />
          </button>
        ) : (
          <button
            ref={props.closeButtonRef}
            type="button"
            aria-label="Close navigation"
            className={ICON_BUTTON_CLASS}
            onClick={props.onCloseDrawer}
          >
            <Icon name="close" size={17} />
          </button>
        )}
      </div>
      <div className="min-h-0 flex-1 overflow-y-auto px-2 pb-2">
        {config.primary.length > 0 ? <BusinessEntries {...props} /> : <TeamsEntries {...props} />}
        <DirectMessages {...props} />
        {config.sidebar.works && <Works {...props} />}
        <Channels {...props} />
        {config.more.length > 0 && <MoreSection {...props} />}
        {config.sidebar.agentsAndSkills && <SetupEntries {...props} />}
      </div>
      <div className="border-t border-(--border-subtle) px-2 py-1.5">
        {(props.sseStatus === "error" || props.sseStatus === "disconnected") && (
          <div
            title={props.sseError ?? undefined}
            className="flex animate-pulse items-center gap-2 px-2 py-1 text-xs text-warn"
          >
            <Icon name="warning" size={14} />
            Reconnecting…
          </div>
        )}
        {props.footer}
      </div>
    </nav>
  );
}

// Rows.

interface EntryRowProps {
  to: string;
  label: string;
  icon: ReactNode;
  active?: boolean;
  count?: number;
  tour?: string;
  onPlainClick?: () => void;
  title?: string;
  dimmed?: boolean;
  muted?: boolean;
  trailing?: ReactNode;
}

function EntryRow({
  to,
  label,
  icon,
  active = false,
  count = 0,
  tour,
  onPlainClick,
  title,
  dimmed = false,
  muted = false,
  trailing,
}: EntryRowProps) {
  const onClick = (event: MouseEvent<HTMLAnchorElement>) => {
    if (onPlainClick && isPlainClick(event)) {
      event.preventDefault();
      onPlainClick();
    }
  };
  return (
    <Link
      to={to}
      onClick={onClick}
      data-tour={tour}
      title={title}
      aria-current={active ? "page" : undefined}
      data-active={active ? "" : undefined}
      className={cx(
        "relative flex h-8 min-w-0 items-center gap-2.5 rounded-lg px-2.5 text-sm hover:bg-(--bg-hover)",
        active || count > 0 ? "font-semibold text-ink" : "text-(--text-secondary)",
        active && "bg-(--bg-active)",
        (muted || dimmed) && !active && "opacity-60",
      )}
    >
      {active && (
        <span
          aria-hidden="true"
          className="absolute top-1.5 bottom-1.5 left-0 w-[3px] rounded-full bg-accent"
        />
      )}
      <span className="inline-flex shrink-0 text-(--text-tertiary)">{icon}</span>
      <span className="min-w-0 flex-1 truncate">{label}</span>
      {trailing}
      {muted && (
        <span
          role="img"
          aria-label="Muted"
          title="Notifications off"
          className="inline-flex text-(--text-tertiary)"
        >
          <Icon name="bellOff" size={13} />
        </span>
      )}
      <UnreadPill count={count} overflow="9+" />
    </Link>
  );
}

function ActionRow({
  label,
  icon,
  onClick,
}: {
  label: string;
  icon: IconName;
  onClick: () => void;
}) {
  return (
    <button
      type="button"
      onClick={onClick}
      className="flex h-8 w-full items-center gap-2.5 rounded-lg px-2.5 text-left text-sm text-(--text-tertiary) hover:bg-(--bg-hover) hover:text-ink"
    >
      <Icon name={icon} size={15} />
      {label}
    </button>
  );
}

interface SectionProps {
  id: string;
  title: string;
  total: number;
  showAllTo: string;
  tour?: string;
  active?: boolean;
  children: ReactNode;
}

function Section({ id, title, total, showAllTo, tour, active, children }: SectionProps) {
  const [open, setOpen] = useState(() => readSectionOpen(id));
  const toggle = () => {
    const next = !open;
    setOpen(next);
    writeSectionOpen(id, next);
  };
  return (
    <section data-section={id} data-tour={tour} className="mt-3">
      <SectionHeader title={title} total={total} open={open} onToggle={toggle} active={active} />
      {open && (
        <div className="mt-0.5 flex flex-col gap-px">
          {children}
          {total > SECTION_ROWS && (
            <Link
              to={showAllTo}
              className="flex h-7 items-center rounded-lg px-2.5 text-xs text-(--text-tertiary) hover:bg-(--bg-hover) hover:text-ink"
            >
              Show all {total}
            </Link>
          )}
        </div>
      )}
    </section>
  );
}

function SectionHeader({
  title,
  total,
  open,
  onToggle,
  active = false,
}: {
  title: string;
  total: number;
  open: boolean;
  onToggle: () => void;
  active?: boolean;
}) {
  return (
    <button
      type="button"
      aria-expanded={open}
      onClick={onToggle}
      data-active={active ? "" : undefined}
      className={cx(
        "flex h-7 w-full items-center gap-1.5 rounded-lg px-2.5 text-left text-xs font-semibold tracking-wide hover:bg-(--bg-hover)",
        active ? "text-ink" : "text-(--text-tertiary)",
      )}
    >
      <Icon name={open ? "chevronDown" : "chevronRight"} size={12} />
      <span className="flex-1">{title}</span>
      {total > 0 && <span className="tabular-nums">{total}</span>}
    </button>
  );
}

/** A peer's 18 px avatar with a green dot while they are online. */
function PresenceAvatar({ agent, online }: { agent: Agent; online: boolean }) {
  return (
    <span className="relative inline-flex shrink-0">
      <AgentAvatar
        name={agent.name || agent.agent_id}
        agentId={agent.agent_id}
        agentType={agent.agent_type}
        avatar={agent.avatar}
        size={18}
      />
      {online && (
        <span
          data-online=""
          className="absolute -right-px -bottom-px size-[7px] rounded-full bg-good ring-2 ring-(--sidebar)"
        />
      )}
    </span>
  );
}

function roomLink(roomId: string): string {
  return `/dashboard/rooms/${encodeURIComponent(roomId)}`;
}

/** A conversation row's count: none for the open room or a muted one. */
function rowCount(room: RoomListEntry, openRoomId: string | null, badge: boolean): number {
  if (room.muted || room.room_id === openRoomId) return 0;
  return badge ? roomBadgeCount(room) : room.unread_count || 0;
}

// Entries by edition.

function BusinessEntries({ config, current, badges, onOpenAgents, agentsOpen }: SidebarProps) {
  return (
    <div className="flex flex-col gap-px pt-1">
      {config.primary.map((item) => {
        const active = current === item.id || (item.id === "cs-agent" && agentsOpen === true);
        return (
          <EntryRow
            key={item.id}
            to={item.to}
            label={item.label}
            icon={navIcon(item.icon)}
            active={active}
            count={active ? 0 : (badges[item.id] ?? 0)}
            onPlainClick={item.id === "cs-agent" ? onOpenAgents : undefined}
          />
        );
      })}
    </div>
  );
}

function TeamsEntries({ active, inboxCount, onOpenInbox, inboxOpen }: SidebarProps) {
  return (
    <div className="flex flex-col gap-px pt-1">
      <EntryRow
        to="/dashboard"
        label="Home"
        icon={navIcon("home")}
        active={active === "overview" || active === "work"}
        tour="home"
      />
      <EntryRow
        to="/dashboard/inbox"
        label="Inbox"
        icon={navIcon("inbox")}
        active={active === "inbox" || inboxOpen === true}
        count={inboxCount}
        tour="inbox"
        onPlainClick={onOpenInbox}
      />
      <EntryRow
        to="/dashboard/documents"
        label="Docs"
        icon={navIcon("doc")}
        active={active === "documents"}
      />
    </div>
  );
}

function SetupEntries({ active, onOpenAgents, agentsOpen }: SidebarProps) {
  return (
    <div
      className="mt-3 flex flex-col gap-px border-t border-(--border-subtle) pt-3"
      data-tour="setup"
    >
      <EntryRow
        to={AGENTS_PATH}
        label="Agents"
        icon={navIcon("agent")}
        active={active === "agents" || agentsOpen === true}
        tour="agents"
        onPlainClick={onOpenAgents}
      />
      <EntryRow
        to={SKILLS_PATH}
        label="Skills"
        icon={navIcon("skill")}
        active={active === "skills"}
        tour="library"
      />
    </div>
  );
}

function MoreSection({ config, current }: SidebarProps) {
  const inside = config.more.some((item) => item.id === current);
  const [open, setOpen] = useState(inside);
  return (
    <section data-section="more" className="mt-3">
      <SectionHeader
        title="More"
        total={0}
        open={open}
        onToggle={() => setOpen((was) => !was)}
        active={!open && inside}
      />
      {open && (
        <div className="mt-0.5 flex flex-col gap-px">
          {config.more.map((item) => (
            <EntryRow
              key={item.id}
              to={item.to}
              label={item.label}
              icon={navIcon(item.icon)}
              active={current === item.id}
            />
          ))}
        </div>
      )}
    </section>
  );
}

// Conversation sections.

function DirectMessages({
  roomsByKind,
  agents,
  myId,
  online,
  openRoomId,
  onNewMessage,
}: SidebarProps) {
  const members = new Map(agents.filter((a) => !a.revoked_at).map((a) => [a.agent_id, a]));
  const dms = (roomsByKind.dm ?? []).flatMap((room) => {
    const peerId = dmPeer(room.room_id, myId);
    const peer = peerId === undefined ? undefined : members.get(peerId);
    return peer ? [{ room, peer }] : [];
  });
  return (
    <Section id="dms" title="Direct messages" total={dms.length} showAllTo={filterPath("dms")}>
      {dms.length === 0 ? (
        <ActionRow label="Message someone" icon="plus" onClick={onNewMessage} />
      ) : (
        dms
          .slice(0, SECTION_ROWS)
          .map(({ room, peer }) => (
            <EntryRow
              key={room.room_id}
              to={roomLink(room.room_id)}
              label={peer.name || peer.agent_id}
              icon={<PresenceAvatar agent={peer} online={online.has(peer.agent_id)} />}
              active={room.room_id === openRoomId}
              count={rowCount(room, openRoomId, true)}
              muted={room.muted}
            />
          ))
      )}
    </Section>
  );
}

function Works({ roomsByKind, active, openRoomId }: SidebarProps) {
  const works = visibleWorks(roomsByKind.steps ?? []);
  return (
    <Section
      id="works"
      title="Works"
      total={works.length}
      showAllTo="/dashboard/works"
      active={active === "works"}
    >
      {works.length === 0 ? (
        <Link
          to="/dashboard/works"
          className={cx(
            "flex h-8 items-center gap-2.5 rounded-lg px-2.5 text-sm text-(--text-tertiary) hover:bg-(--bg-hover)",
            active === "works" && "font-semibold text-ink",
          )}
        >
          <Icon name="task" size={15} />
          No Works yet
        </Link>
      ) : (
        works.slice(0, SECTION_ROWS).map((room) => {
          const kind = (room.kind ?? {}) as Partial<WorkKind>;
          const { done, total } = workProgress(kind.steps);
          const complete = isWorkComplete(kind);
          const name = room.name || room.room_id;
          const isOpen = room.room_id === openRoomId;
          return (
            <EntryRow
              key={room.room_id}
              to={roomPath(room)}
              label={name}
              icon={<WorkStatusIcon status={kind.status} done={done} total={total} spin={false} />}
              title={total > 0 ? `${name}: ${done} of ${total} steps done` : undefined}
              active={isOpen}
              dimmed={complete && !isOpen}
              count={rowCount(room, openRoomId, false)}
              muted={room.muted}
              trailing={
                total > 0 && !complete ? (
                  <span className="text-xs text-(--text-tertiary) tabular-nums">
                    {done}/{total}
                  </span>
                ) : undefined
              }
            />
          );
        })
      )}
    </Section>
  );
}

function Channels({ roomsByKind, openRoomId, onCreateRoom }: SidebarProps) {
  const channels = (roomsByKind.group ?? []).filter((room) => !isWhatsAppRoom(room));
  return (
    <Section
      id="rooms"
      title="Channels"
      total={channels.length}
      showAllTo={filterPath("groups")}
      tour="channels"
    >
      {channels.length === 0
        ? onCreateRoom && <ActionRow label="Create a channel" icon="plus" onClick={onCreateRoom} />
        : channels
            .slice(0, SECTION_ROWS)
            .map((room) => (
              <EntryRow
                key={room.room_id}
                to={roomPath(room)}
                label={room.name || room.room_id}
                icon={navIcon("channel")}
                active={room.room_id === openRoomId}
                count={rowCount(room, openRoomId, false)}
                muted={room.muted}
              />
            ))}
    </Section>
  );
}
