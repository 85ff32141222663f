// The room's headers: the desktop bar (title button with its meta line, the
// Work progress chip, the member button, "Connecting") and the phone bar,
// each followed by the Work start band and the notice lines.

import type { MouseEvent, ReactNode } from "react";
import { AgentStatusText } from "../agents/AgentStatus";
import { useAgentStatusLine, useRoomLabel } from "../agents/useAgentStatusLine";
import { RoomHandoff } from "../connections/WaHandoffControl";
import { formatAgentStatus } from "../core/agentStatus";
import { dmPeer } from "../core/roomRecords";
import { useWorkProgress } from "../home/useWorkProgress";
import { WorkProgressChip } from "../home/WorkProgressChip";
import { AgentAvatar, PersonGlyphAvatar } from "../ui/AgentAvatar";
import { Icon } from "../ui/Icon";
import { InitialsBadge } from "../ui/InitialsBadge";
import { MobileHeader } from "../ui/MobileHeader";
import { cx, HEADER_BUTTON_CLASS } from "../ui/styleClasses";
import {
  detailsLabel,
  memberCountText,
  memberNamesLine,
  roomMetaLine,
  taskMetaLine,
  typingSubtitle,
} from "./roomRules";
import type { RoomController } from "./useRoomController";

/**
 * The WhatsApp hand-off control of WhatsApp rooms, "inline" in the desktop
 * bar and as a "band" under the phone bar.
 */
export function HandoffSlot({
  c,
  form,
}: {
  c: RoomController;
  form: "inline" | "band";
}): ReactNode {
  const room = {
    room_id: c.identity.room,
    kind: c.identity.kind,
    is_member: c.membership.isMember,
  };
  return <RoomHandoff room={room} entries={c.messages.visible} layout={form} />;
}

const NAME_WIDTH = "max-w-[34ch]";

function RoomMark({ c, size }: { c: RoomController; size: number }) {
  const { room, agentId, dm } = c.identity;
  if (dm) {
    const peer = dmPeer(room, agentId);
    const agent = peer ? c.identity.agents.find((a) => a.agent_id === peer) : undefined;
    return agent ? (
      <AgentAvatar
        name={agent.name}
        agentId={agent.agent_id}
        agentType={agent.agent_type}
        size={size}
      />
    ) : (
      <PersonGlyphAvatar name={c.identity.roomName} size={size} />
    );
  }
  return <InitialsBadge name={c.identity.roomName} seed={room} size={size} square />;
}

/** The direct-message peer when it is an agent. */
function agentPeerOf(c: RoomController): string | null {
  if (!c.identity.dm) return null;
  const peer = dmPeer(c.identity.room, c.identity.agentId);
  const agent = peer ? c.identity.agents.find((a) => a.agent_id === peer) : undefined;
  return agent && agent.agent_type !== "user" ? agent.agent_id : null;
}

function MetaLine({ c }: { c: RoomController }) {
  const kind = c.identity.kind;
  const agentPeer = agentPeerOf(c);
  let text: ReactNode;
  if (agentPeer)
    text = (
      <>
        Agent
        <AgentStatusText agentId={agentPeer} prefix=" · " />
      </>
    );
  else if (c.identity.dm) text = "Direct message";
  else if (kind?.type === "task") text = taskMetaLine(kind, c.people.getDisplayName, Date.now());
  else text = roomMetaLine(kind?.description, c.identity.members.length);
  return (
    <span data-testid="room-meta" className="block truncate text-xs text-ink-2">
      {text}
    </span>
  );
}

function ConnectingStatus({ dot = false }: { dot?: boolean }) {
  return (
    <span
      role="status"
      aria-label="Connecting"
      className="inline-flex items-center gap-1.5 text-xs text-ink-2"
    >
      <span className="size-2 animate-pulse rounded-full bg-warn" />
      {!dot && "Connecting"}
    </span>
  );
}

function MemberButton({ c }: { c: RoomController }) {
  const { members, onlineAgents, agents } = c.identity;
  const byId = new Map(agents.map((a) => [a.agent_id, a]));
  const isAgent = (id: string) => {
    const t = byId.get(id)?.agent_type;
    return t !== undefined && t !== "user";
  };
  const ordered = [
    ...members.filter((m) => isAgent(m.agent_id)),
    ...members.filter((m) => !isAgent(m.agent_id)),
  ].slice(0, 3);
  const n = members.length;
  return (
    <button
      type="button"
      data-testid="member-count"
      aria-label={memberCountText(n)}
      onClick={() => c.panels.setInfo(true)}
      className="hidden h-8 items-center gap-1.5 rounded-full px-2 text-xs text-ink-2 hover:bg-(--bg-hover) sm:inline-flex"
    >
      <span className="flex -space-x-1.5">
        {ordered.map((m) => {
          const a = byId.get(m.agent_id);
          return (
            <span key={m.agent_id} className="relative">
              <AgentAvatar
                name={a?.name ?? m.agent_id}
                agentId={m.agent_id}
                agentType={a?.agent_type}
                size={20}
              />
              {isAgent(m.agent_id) && onlineAgents.has(m.agent_id) && (
                <span className="absolute -right-0.5 -bottom-0.5 size-2 rounded-full border border-(--bg-base) bg-good" />
              )}
            </span>
          );
        })}
      </span>
      <span className="tabular-nums">{n}</span>
    </button>
  );
}

/** The Work start band: "Queued · not started" and "Start". */
export function WorkStartBand({ c }: { c: RoomController }) {
  if (!c.work.startShown) return null;
  return (
    <div
      data-testid="work-start-band"
      className="flex items-center gap-3 border-b border-line bg-accent-wash px-4 py-2"
    >
      <span className="rounded-full bg-accent px-2 py-0.5 text-xs font-medium text-white">
        Queued · not started
      </span>
      <span className="flex-1" />
      <button
        type="button"
        data-testid="work-start"
        onClick={c.work.start}
        disabled={c.work.starting}
        className="rounded-lg bg-accent px-3 py-1 text-xs font-semibold text-white disabled:opacity-60"
      >
        {c.work.starting ? "Starting…" : "Start"}
      </button>
    </div>
  );
}

function NoticeLines({ c }: { c: RoomController }) {
  return (
    <>
      {c.connection.error && (
        <p role="status" data-room-notice="" className="px-4 py-1 text-xs text-warn">
          {c.connection.error}
        </p>
      )}
      {c.connection.threadError && (
        <p role="alert" className="px-4 py-1 text-xs text-bad">
          {c.connection.threadError}
        </p>
      )}
    </>
  );
}

function ProgressChip({ c }: { c: RoomController }) {
  const kind = c.identity.kind;
  const progress = useWorkProgress(c.identity.room, kind?.type === "steps" ? kind : null);
  if (!progress || progress.total === 0) return null;
  return <WorkProgressChip progress={progress} onOpen={() => c.panels.openSteps()} />;
}

export function DesktopRoomHeader({ c }: { c: RoomController }) {
  const label = detailsLabel(c.identity.kind?.type, c.identity.dm);
  const name = c.identity.roomName;
  // The whole bar toggles the details, except clicks on its buttons.
  const onBarClick = (event: MouseEvent<HTMLDivElement>) => {
    if ((event.target as HTMLElement).closest("button, a, select, input")) return;
    c.panels.toggleInfo();
  };
  return (
    <div className="sticky top-0 z-20 shrink-0 bg-(--bg-base)">
      <div
        data-room-header=""
        onClick={onBarClick}
        className="flex h-14 cursor-pointer items-center gap-2 px-3"
      >
        <button
          type="button"
          aria-label="Back"
          onClick={c.panels.back}
          className={HEADER_BUTTON_CLASS}
        >
          <Icon name="chevronLeft" size={20} />
        </button>
        <button
          type="button"
          aria-label={label}
          onClick={c.panels.toggleInfo}
          className="flex min-w-0 items-center gap-2.5 rounded-lg px-1 py-1 text-left"
        >
          <RoomMark c={c} size={32} />
          <span className="min-w-0">
            <span
              title={name}
              className={cx("block truncate text-[15px] font-semibold text-ink", NAME_WIDTH)}
            >
              {name}
            </span>
            <MetaLine c={c} />
          </span>
        </button>
        <span className="flex-1" />
        <ProgressChip c={c} />
        <HandoffSlot c={c} form="inline" />
        {!c.identity.dm && <MemberButton c={c} />}
        {!c.connection.connected && <ConnectingStatus />}
      </div>
      <WorkStartBand c={c} />
      <NoticeLines c={c} />
      <div
        aria-hidden="true"
        className="pointer-events-none absolute inset-x-0 top-full h-3 bg-linear-to-b from-(--bg-base) to-transparent"
      />
    </div>
  );
}

function PhoneSub({ c }: { c: RoomController }) {
  const agentPeer = agentPeerOf(c);
  const line = useAgentStatusLine(agentPeer ?? "");
  const roomLabel = useRoomLabel(agentPeer ?? "");
  const typers = c.typing.others.map(c.people.getDisplayName);
  const typing = typingSubtitle(typers, c.identity.dm);
  let text: string;
  if (typing) text = typing;
  else if (agentPeer) text = line ? formatAgentStatus(line, roomLabel) : "Agent";
  else if (c.identity.dm) text = "Direct message";
  else if (c.identity.kind?.type === "task")
    text = taskMetaLine(c.identity.kind, c.people.getDisplayName, Date.now());
  else {
    const byId = new Map(c.identity.agents.map((a) => [a.agent_id, a]));
    text = memberNamesLine(
      c.identity.members.map((m) => ({
        agent_id: m.agent_id,
        name: c.people.getDisplayName(m.agent_id),
        isAgent: (byId.get(m.agent_id)?.agent_type ?? "user") !== "user",
      })),
      c.identity.agentId,
    );
  }
  return (
    <span data-testid="room-sub" className={cx(typing && "text-accent-ink")}>
      {text}
    </span>
  );
}

export function PhoneRoomHeader({ c }: { c: RoomController }) {
  const label = detailsLabel(c.identity.kind?.type, c.identity.dm);
  return (
    <div className="shrink-0">
      <MobileHeader
        onBack={c.panels.back}
        avatar={<RoomMark c={c} size={38} />}
        title={c.identity.roomName}
        sub={<PhoneSub c={c} />}
        onTitleClick={c.panels.toggleInfo}
        actions={
          <>
            {!c.connection.connected && <ConnectingStatus dot />}
            <ProgressChip c={c} />
            <button
              type="button"
              aria-label={`${label} menu`}
              onClick={c.panels.toggleInfo}
              className={HEADER_BUTTON_CLASS}
            >
              <Icon name="moreVertical" size={20} />
            </button>
          </>
        }
      />
      <HandoffSlot c={c} form="band" />
      <WorkStartBand c={c} />
      <NoticeLines c={c} />
    </div>
  );
}
