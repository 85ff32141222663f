// Choosing people and agents of the space to invite to a room, each with a
// role the member may hand out.

import type { Agent } from "../core/dashboardRules";
import { AgentAvatar } from "../ui/AgentAvatar";
import { Dialog } from "../ui/Dialog";
import { BRAND_BUTTON_CLASS, TEXT_BUTTON_CLASS } from "../ui/styleClasses";
import { grantableRoles, inviteCandidates, ROLE_LABELS, type Invite } from "./inviteRules";

export interface InviteModalProps {
  agents: readonly Agent[];
  currentMembers: readonly string[];
  invites: readonly Invite[];
  myRole: string | null;
  onToggleAgent: (agentId: string, selected: boolean) => void;
  onChangeRole: (agentId: string, role: string) => void;
  onInvite: () => void;
  onClose: () => void;
  inviting: boolean;
}

export function InviteModal({
  agents,
  currentMembers,
  invites,
  myRole,
  onToggleAgent,
  onChangeRole,
  onInvite,
  onClose,
  inviting,
}: InviteModalProps) {
  const roles = grantableRoles(myRole ?? "member");
  const candidates = inviteCandidates(agents, currentMembers);
  const allowed = roles.length > 0;
  const count = invites.length;
  return (
    <Dialog
      title="Invite to channel"
      onClose={onClose}
      closeDisabled={inviting}
      footer={
        <>
          {count > 0 && (
            <span className="mr-auto text-xs text-(--text-tertiary)">
              {`${count} agent${count === 1 ? "" : "s"} selected`}
            </span>
          )}
          <button type="button" className={TEXT_BUTTON_CLASS} onClick={onClose} disabled={inviting}>
            Cancel
          </button>
          <button
            type="button"
            className={BRAND_BUTTON_CLASS}
            onClick={onInvite}
            disabled={count === 0 || inviting || !allowed}
          >
            {inviting ? "Inviting..." : count > 1 ? `Invite (${count})` : "Invite"}
          </button>
        </>
      }
    >
      {!allowed ? (
        <p className="text-[13px] text-(--text-secondary)">
          You don't have permission to invite members
        </p>
      ) : candidates.length === 0 ? (
        <p className="text-[13px] text-(--text-secondary)">All agents are already members</p>
      ) : (
        <ul className="flex max-h-80 flex-col gap-1.5 overflow-y-auto">
          {candidates.map((agent) => {
            const invite = invites.find((i) => i.agent_id === agent.agent_id);
            return (
              <li
                key={agent.agent_id}
                className="flex items-center gap-2.5 rounded-xl border border-line px-3 py-2"
              >
                <label className="flex min-w-0 flex-1 cursor-pointer items-center gap-2.5">
                  <input
                    type="checkbox"
                    checked={invite !== undefined}
                    onChange={(e) => onToggleAgent(agent.agent_id, e.target.checked)}
                  />
                  <AgentAvatar
                    name={agent.name}
                    agentId={agent.agent_id}
                    agentType={agent.agent_type}
                    avatar={agent.avatar}
                    size={32}
                  />
                  <span className="min-w-0">
                    <span className="block truncate text-[13px] text-ink">{agent.name}</span>
                    <span className="block truncate text-xs text-(--text-tertiary)">
                      {agent.agent_id}
                    </span>
                  </span>
                </label>
                {invite && (
                  <select
                    aria-label={`Role of ${agent.name}`}
                    value={invite.role}
                    onChange={(e) => onChangeRole(agent.agent_id, e.target.value)}
                    className="rounded-lg border border-line bg-transparent px-2 py-1 text-xs"
                  >
                    {roles.map((role) => (
                      <option key={role} value={role}>
                        {ROLE_LABELS[role]}
                      </option>
                    ))}
                  </select>
                )}
              </li>
            );
          })}
        </ul>
      )}
    </Dialog>
  );
}
