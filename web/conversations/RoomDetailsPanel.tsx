// The room's "Details" side panel: the person or agent card of a direct
// message, else the room's summary, task status and assignee, members and
// their roles, the "About" section, mute and the edit, archive and delete
// actions.

import { useState, type ReactNode } from "react";
import { AgentDetails } from "../agents/AgentDetails";
import { AgentStatusButton } from "../agents/AgentStatus";
import { useAgentStatusLine } from "../agents/useAgentStatusLine";
import type { Agent } from "../core/dashboardRules";
import { dmPeer, effectiveRoomRole, isDm, isReadOnlyWhatsApp } from "../core/roomRecords";
import { AgentPhoto } from "../dashboard/AgentPhoto";
import { agentProfilePath } from "../dashboard/navRules";
import { useOrgRole } from "../dashboard/useOrgRole";
import { PageLink } from "../home/PageLink";
import { WorkProgressMiniRing } from "../home/WorkProgressRing";
import { useWorkProgress } from "../home/useWorkProgress";
import { workProgressLabel } from "../home/workRules";
import { AgentAvatar } from "../ui/AgentAvatar";
import { Icon } from "../ui/Icon";
import { PriorityDot } from "../ui/PriorityDot";
import { cx, HEADER_BUTTON_CLASS } from "../ui/styleClasses";
import { TaskStatus } from "../ui/TaskStatus";
import { ROLE_LABELS } from "./inviteRules";
import { JoinPrompt } from "./JoinPrompt";
import { useMessageLayout } from "./MessageLayoutContext";
import { MuteRow } from "./MuteControl";
import type { RoomMember } from "./roomMembers";
import {
  lastActivityText,
  mayChangeRole,
  mayRemoveMember,
  memberListCut,
  PRIORITY_TEXT,
  taskOrChannel,
} from "./roomRules";

export interface RoomDetailsPanelProps {
  room: string;
  roomName: string;
  agentId: string;
  agents: readonly Agent[];
  /** The details' `meta`, with the room's `kind`, `status` and `name` read from the details. */
  roomMeta: {
    kind: Record<string, unknown> | null;
    status?: unknown;
    name?: string | null;
    created_at_ms?: unknown;
  } | null;
  roomMembers: readonly RoomMember[];
  isMember?: boolean;
  typingAgents: readonly string[];
  messageCount: number;
  lastMessageAt: number | null;
  onlineAgents: ReadonlySet<string>;
  showRoomInfo?: boolean;
  copiedId: boolean;
  onClose: () => void;
  onOpenSteps?: () => void;
  onCopyRoomId: () => void;
  onUpdateTaskStatus: (status: string) => void;
  onChangeAssignee: (agentId: string) => void;
  onChangeRole: (agentId: string, role: string) => void;
  onKickMember: (agentId: string, name: string) => void;
  onInvite: () => void;
  onEditRoom: () => void;
  onArchiveRoom: () => void;
  onDeleteRoom: () => void;
  onJoin: () => void;
  joining: boolean;
  joinError?: string | null;
}

const SECTION = "border-t border-line px-4 py-3";
const SECTION_TITLE = "mb-2 text-xs font-semibold tracking-wide text-(--text-tertiary) uppercase";
const ROW_ACTION =
  "flex w-full items-center gap-2.5 rounded-lg px-2 py-2 text-left text-[13px] hover:bg-(--bg-hover)";

function Stat({ label, children }: { label: string; children: ReactNode }) {
  return (
    <div className="flex min-w-0 flex-col items-center">
      <span className="text-[13px] font-semibold text-ink">{children}</span>
      <span className="text-[11px] text-(--text-tertiary)">{label}</span>
    </div>
  );
}

const plural = (n: number, word: string) => (n === 1 ? word : `${word}s`);

function shortDate(ms: number, withYear: boolean): string {
  return new Date(ms).toLocaleDateString("en-US", {
    month: "short",
    day: "numeric",
    ...(withYear ? { year: "numeric" } : {}),
  });
}

function PersonCard({ peer, online }: { peer: Agent; online: boolean }) {
  const isAgent = peer.agent_type !== "user";
  const line = useAgentStatusLine(isAgent ? peer.agent_id : "");
  const joined = Date.parse(peer.created_at);
  return (
    <div className="flex flex-col items-center gap-2 px-4 py-4 text-center">
      <AgentPhoto agent={peer} size={64} />
      <h3 className="text-[15px] font-semibold text-ink">{peer.name}</h3>
      <p className="text-xs text-ink-2">
        {peer.revoked_at ? "Access revoked" : online ? "Online" : "Offline"}
      </p>
      {isAgent && line && (
        <p className="flex items-center gap-1 text-xs text-ink-2">
          {line.state === "working" ? "Working right now" : "Idle right now"}
          <AgentStatusButton agentId={peer.agent_id} agentName={peer.name} />
        </p>
      )}
      <div className="flex gap-6">
        <Stat label="Type">{isAgent ? "Agent" : "Person"}</Stat>
        {!Number.isNaN(joined) && (
          <Stat label="Joined">
            {new Date(joined).toLocaleDateString("en-US", { month: "short", year: "numeric" })}
          </Stat>
        )}
      </div>
      <PageLink to={agentProfilePath(peer)} className="text-xs text-accent-ink hover:underline">
        {isAgent ? "Open in Agents" : "Open in People"}
        <span className="block text-[11px] text-(--text-tertiary)">
          {isAgent ? "Its page, with everything it is set up to do" : "Their row in People"}
        </span>
      </PageLink>
    </div>
  );
}

function StepsRow({ room, kind, onOpen }: { room: string; kind: unknown; onOpen: () => void }) {
  const progress = useWorkProgress(room, kind);
  if (!progress || progress.total === 0) return null;
  return (
    <div className="px-2 pt-2">
      <button
        type="button"
        data-testid="details-steps-row"
        aria-label={workProgressLabel(progress)}
        onClick={onOpen}
        className={ROW_ACTION}
      >
        <WorkProgressMiniRing {...progress} />
        <span className="flex-1">Steps</span>
        <span className="text-ink-2 tabular-nums">
          {progress.done}/{progress.total}
        </span>
      </button>
    </div>
  );
}

export function RoomDetailsPanel(p: RoomDetailsPanelProps) {
  const layout = useMessageLayout();
  const orgRole = useOrgRole();
  const [showAll, setShowAll] = useState(false);
  const [aboutOpen, setAboutOpen] = useState(false);
  const { room, agentId: me } = p;
  const kind = p.roomMeta?.kind ?? null;
  const type = typeof kind?.type === "string" ? kind.type : null;
  const dm = isDm(room);
  const isMember = p.isMember ?? true;
  const word = taskOrChannel(type);
  const agentById = new Map(p.agents.map((a) => [a.agent_id, a]));
  const nameOf = (id: string) => agentById.get(id)?.name ?? id;
  const myRoomRole = p.roomMembers.find((m) => m.agent_id === me)?.role ?? null;
  const myRole = effectiveRoomRole(myRoomRole, orgRole, room);
  const isOwner = myRole === "owner";
  const manages = myRole === "owner" || myRole === "admin";
  const taskOwner = typeof kind?.owner === "string" ? kind.owner : null;
  const description = typeof kind?.description === "string" ? kind.description : "";
  const name = p.roomMeta?.name || p.roomName;
  const peerId = dm ? dmPeer(room, me) : undefined;
  const peer = peerId ? agentById.get(peerId) : undefined;
  const count = p.roomMembers.length;
  const cut = memberListCut(p.roomMembers, showAll);
  const waLocked = isReadOnlyWhatsApp({ room_id: room, kind }, myRole);
  const createdAt = typeof p.roomMeta?.created_at_ms === "number" ? p.roomMeta.created_at_ms : null;

  let card;
  if (peer && peer.agent_type !== "user") card = <AgentDetails agentId={peer.agent_id} />;
  else if (peer) card = <PersonCard peer={peer} online={p.onlineAgents.has(peer.agent_id)} />;
  else {
    const due = typeof kind?.due_at_ms === "number" ? kind.due_at_ms : null;
    const priority = typeof kind?.priority === "string" ? kind.priority : null;
    card = (
      <div className="flex flex-col items-center gap-2 px-4 py-4 text-center">
        <span className="flex size-16 items-center justify-center rounded-2xl bg-surface-2 text-2xl text-ink-2">
          {type === "task" ? (
            <Icon name="task" size={28} />
          ) : dm ? (
            <Icon name="user" size={28} />
          ) : (
            "#"
          )}
        </span>
        <h3 className="text-[15px] font-semibold break-words text-ink">{name}</h3>
        <p className="text-xs text-ink-2">
          {type === "task" ? "Task" : dm ? "Direct message" : "Channel"}
        </p>
        <div className="flex gap-6">
          {type === "task" && priority && (
            <Stat label="Priority">
              <span className="inline-flex items-center gap-1">
                <PriorityDot priority={priority} />
                {PRIORITY_TEXT[priority] ?? priority}
              </span>
            </Stat>
          )}
          {type === "task" && due !== null && (
            <Stat label={due < Date.now() ? "Overdue" : "Due"}>
              <span className={cx(due < Date.now() && "text-bad")}>{shortDate(due, false)}</span>
            </Stat>
          )}
          <Stat label={plural(count, "Member")}>{count}</Stat>
          {type !== "task" && p.messageCount > 0 && (
            <Stat label={plural(p.messageCount, "Message")}>{p.messageCount}</Stat>
          )}
        </div>
      </div>
    );
  }

  return (
    <section
      aria-label="Channel details"
      data-details-panel=""
      className="flex h-full min-h-0 flex-col bg-(--bg-base)"
    >
      <div className="flex h-12 shrink-0 items-center gap-1 px-2">
        {layout === "phone" && (
          <button
            type="button"
            aria-label="Back"
            onClick={p.onClose}
            className={HEADER_BUTTON_CLASS}
          >
            <Icon name="chevronLeft" size={20} />
          </button>
        )}
        <h2 className="flex-1 px-2 text-[15px] font-semibold text-ink">Details</h2>
        {layout !== "phone" && (
          <button
            type="button"
            aria-label="Close details"
            onClick={p.onClose}
            className={HEADER_BUTTON_CLASS}
          >
            <Icon name="close" size={18} />
          </button>
        )}
      </div>
      <div className="min-h-0 flex-1 overflow-y-auto pb-6">
        {type === "steps" && p.onOpenSteps && (
          <StepsRow room={room} kind={kind} onOpen={p.onOpenSteps} />
        )}
        {card}

        {!dm && (description !== "" || isMember) && (
          <div className="px-4 pb-3 text-center text-[13px] text-ink-2">
            {description !== "" ? (
              <p className="whitespace-pre-wrap">{description}</p>
            ) : (
              <button
                type="button"
                onClick={p.onEditRoom}
                className="text-accent-ink hover:underline"
              >
                Add a description
              </button>
            )}
          </div>
        )}

        {type === "task" && (
          <div className={cx(SECTION, "flex flex-col gap-2 text-[13px]")}>
            <div className="flex items-center justify-between gap-2">
              <span className="text-ink-2">Status</span>
              <TaskStatus
                status={typeof kind?.task_status === "string" ? kind.task_status : "todo"}
                onChange={manages ? p.onUpdateTaskStatus : undefined}
              />
            </div>
            <div className="flex items-center justify-between gap-2">
              <span className="text-ink-2">Assignee</span>
              {isOwner ? (
                <select
                  aria-label="Assignee"
                  value={taskOwner ?? ""}
                  onChange={(e) => p.onChangeAssignee(e.target.value)}
                  className="max-w-[60%] rounded-lg border border-line bg-transparent px-2 py-1 text-xs"
                >
                  {taskOwner === null && <option value="">Nobody</option>}
                  {p.agents
                    .filter((a) => !a.revoked_at || a.agent_id === taskOwner)
                    .map((a) => (
                      <option key={a.agent_id} value={a.agent_id}>
                        {a.name}
                      </option>
                    ))}
                </select>
              ) : taskOwner ? (
                <span className="inline-flex min-w-0 items-center gap-1.5">
                  {agentById.get(taskOwner) && (
                    <AgentAvatar
                      name={nameOf(taskOwner)}
                      agentId={taskOwner}
                      agentType={agentById.get(taskOwner)?.agent_type}
                      size={18}
                    />
                  )}
                  <span className="truncate">{nameOf(taskOwner)}</span>
                </span>
              ) : (
                <span className="text-ink-2">Nobody</span>
              )}
            </div>
          </div>
        )}

        {!dm && !isMember && (
          <div className={SECTION}>
            <JoinPrompt
              kind={type}
              what="see its messages and post"
              onJoin={p.onJoin}
              joining={p.joining}
              error={p.joinError}
              status={p.roomMeta?.status}
            />
          </div>
        )}

        {!dm && (
          <div className={SECTION} data-members-section="">
            <div className="mb-2 flex items-center justify-between">
              <h3 className={cx(SECTION_TITLE, "mb-0")}>
                Members <span className="tabular-nums">{count}</span>
              </h3>
              {isMember && !waLocked && (
                <button
                  type="button"
                  onClick={p.onInvite}
                  className="rounded-lg px-2 py-1 text-xs font-medium text-accent-ink hover:bg-(--bg-hover)"
                >
                  Invite
                </button>
              )}
            </div>
            {isMember && waLocked && (
              <p data-invite-locked="" className="mb-2 text-xs text-ink-2">
                A WhatsApp customer's room: only its owner or a space admin adds people.
              </p>
            )}
            <ul className="flex flex-col gap-0.5">
              {cut.shown.map((m) => {
                const agent = agentById.get(m.agent_id);
                const rowName = agent?.name ?? m.agent_id;
                const isMe = m.agent_id === me;
                const online =
                  isMe || p.typingAgents.includes(m.agent_id) || p.onlineAgents.has(m.agent_id);
                return (
                  <li
                    key={m.agent_id}
                    data-member-row={m.agent_id}
                    className="flex items-center gap-2.5 rounded-lg px-1 py-1.5"
                  >
                    <span className="relative shrink-0">
                      {agent ? (
                        <AgentAvatar
                          name={rowName}
                          agentId={m.agent_id}
                          agentType={agent.agent_type}
                          size={36}
                        />
                      ) : (
                        <span className="flex size-9 items-center justify-center rounded-full bg-surface-2 text-sm text-ink-2">
                          {m.agent_id.slice(0, 1).toUpperCase()}
                        </span>
                      )}
                      {online && (
                        <span
                          title="Online"
                          className="absolute right-0 bottom-0 size-2.5 rounded-full border-2 border-(--bg-base) bg-good"
                        />
                      )}
                    </span>
                    <span className="flex min-w-0 flex-1 flex-col">
                      <span className="truncate text-[13px] text-ink">
                        {rowName}
                        {isMe && <span className="ml-1 text-xs text-(--text-tertiary)">you</span>}
                      </span>
                      {mayChangeRole(myRole, m.role, isMe) ? (
                        <select
                          aria-label={`Role of ${rowName}`}
                          value={m.role}
                          onChange={(e) => p.onChangeRole(m.agent_id, e.target.value)}
                          className="w-fit rounded border-0 bg-transparent p-0 text-xs text-ink-2"
                        >
                          {["admin", "member", "readonly"].map((role) => (
                            <option key={role} value={role}>
                              {ROLE_LABELS[role]}
                            </option>
                          ))}
                        </select>
                      ) : (
                        <span className="text-xs text-ink-2">{ROLE_LABELS[m.role] ?? m.role}</span>
                      )}
                      {agent && agent.agent_type !== "user" && (
                        <AgentStatusButton agentId={m.agent_id} agentName={rowName} />
                      )}
                    </span>
                    {mayRemoveMember({
                      myRole,
                      rowRole: m.role,
                      rowId: m.agent_id,
                      me,
                      taskOwner,
                    }) && (
                      <button
                        type="button"
                        aria-label="Remove from channel"
                        title="Remove from channel"
                        onClick={() => p.onKickMember(m.agent_id, rowName)}
                        className={HEADER_BUTTON_CLASS}
                      >
                        <Icon name="close" size={14} />
                      </button>
                    )}
                  </li>
                );
              })}
            </ul>
            {cut.more !== null && (
              <button
                type="button"
                onClick={() => setShowAll(true)}
                className="mt-1 px-1 text-xs font-medium text-accent-ink hover:underline"
              >
                {`Show all ${cut.more} members`}
              </button>
            )}
          </div>
        )}

        {p.showRoomInfo !== false && (
          <div className={SECTION}>
            <button
              type="button"
              aria-expanded={aboutOpen}
              onClick={() => setAboutOpen((o) => !o)}
              className={cx(SECTION_TITLE, "mb-0 flex w-full items-center justify-between")}
            >
              About
              <Icon name={aboutOpen ? "chevronUp" : "chevronDown"} size={14} />
            </button>
            {aboutOpen && (
              <dl className="mt-2 grid grid-cols-[auto_1fr] gap-x-4 gap-y-1.5 text-[13px]">
                {createdAt !== null && (
                  <>
                    <dt className="text-ink-2">Created</dt>
                    <dd>{shortDate(createdAt, true)}</dd>
                  </>
                )}
                <dt className="text-ink-2">Messages</dt>
                <dd>{p.messageCount}</dd>
                {p.lastMessageAt !== null && (
                  <>
                    <dt className="text-ink-2">Last activity</dt>
                    <dd>{lastActivityText(p.lastMessageAt, Date.now())}</dd>
                  </>
                )}
                <dt className="text-ink-2">ID</dt>
                <dd className="flex min-w-0 items-center gap-2">
                  <code className="truncate text-xs">{room}</code>
                  <button
                    type="button"
                    title="Copy channel ID"
                    onClick={p.onCopyRoomId}
                    className="text-xs text-accent-ink hover:underline"
                  >
                    {p.copiedId ? "Copied" : "Copy"}
                  </button>
                </dd>
              </dl>
            )}
          </div>
        )}

        <div className={cx(SECTION, "flex flex-col")}>
          <MuteRow roomId={room} />
          {!dm && isMember && (
            <button type="button" onClick={p.onEditRoom} className={cx(ROW_ACTION, "text-ink")}>
              <Icon name="edit" size={16} />
              {`Edit ${word}`}
            </button>
          )}
          {!dm && isMember && isOwner && p.roomMeta?.status !== "archived" && (
            <button type="button" onClick={p.onArchiveRoom} className={cx(ROW_ACTION, "text-ink")}>
              <Icon name="archive" size={16} />
              {`Archive ${word}`}
            </button>
          )}
          {!dm && isMember && isOwner && (
            <button type="button" onClick={p.onDeleteRoom} className={cx(ROW_ACTION, "text-bad")}>
              <Icon name="trash" size={16} />
              {`Delete ${word}`}
            </button>
          )}
        </div>
      </div>
    </section>
  );
}
