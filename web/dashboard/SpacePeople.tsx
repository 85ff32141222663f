import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { AgentTokenDialogs } from "../agents/AgentTokenDialogs";
import { useAgentTokenActions } from "../agents/useAgentTokenActions";
import { appAddress } from "../core/appFetch";
import { EMPTY_DASHBOARD_AGENTS, useDashboardAgentsOptional } from "../core/DashboardProvider";
import type { Agent } from "../core/dashboardRules";
import { logger } from "../core/logger";
import { mentionName } from "../core/mentions";
import { AgentAvatar } from "../ui/AgentAvatar";
import { Icon } from "../ui/Icon";
import { PageLoader } from "../ui/MascotLoader";
import { BRAND_BUTTON_CLASS, SECONDARY_BUTTON_CLASS, TEXT_BUTTON_CLASS } from "../ui/styleClasses";
import { useToast } from "../ui/ToastProvider";
import { copyToClipboard } from "./copyToClipboard";
import { InviteEmailField, InviteRoleSelect } from "./InviteFields";
import {
  ORG_ROLE_LABELS,
  ROLE_DESCRIPTIONS,
  invitableRoles,
  isOrgRole,
  type OrgRole,
} from "./orgRoles";
import {
  cancelInvite,
  errorText,
  fetchInvites,
  fetchPeopleRoles,
  sendInvite,
  type Invite,
  type PersonRole,
} from "./spaceApi";
import { LINK_BUTTON_CLASS } from "./profileKit";
import { useOrgRole } from "./useOrgRole";

const TAG = "space-people";

function localDate(text: string): string {
  const at = Date.parse(text);
  return Number.isNaN(at) ? text : new Date(at).toLocaleDateString();
}

export function SpacePeople() {
  const { agents, currentAgentId, loading } =
    useDashboardAgentsOptional() ?? EMPTY_DASHBOARD_AGENTS;
  const role = useOrgRole();
  const { showToast } = useToast();
  const roles = invitableRoles(role);
  const manages = roles.length > 0;

  const people = useMemo(() => {
    const list = agents.filter((a) => a.agent_type === "user" && !a.revoked_at);
    const me = list.filter((a) => a.agent_id === currentAgentId);
    return [...me, ...list.filter((a) => a.agent_id !== currentAgentId)];
  }, [agents, currentAgentId]);
  const peopleKey = people.map((p) => p.agent_id).join("\u0000");

  const [roleMap, setRoleMap] = useState<Map<string, PersonRole>>(new Map());
  const [invites, setInvites] = useState<Invite[]>([]);
  const [error, setError] = useState<string | null>(null);
  const [formOpen, setFormOpen] = useState(false);
  const [email, setEmail] = useState("");
  const [inviteRole, setInviteRole] = useState<OrgRole>("member");
  const [sending, setSending] = useState(false);
  const [linkPanel, setLinkPanel] = useState<{ email: string; url: string } | null>(null);
  const [cancelling, setCancelling] = useState<ReadonlySet<string>>(new Set());
  // Removal is the agent deletion of the token actions: typed id, delete, refresh.
  const [removing, setRemoving] = useState(false);
  const removal = useAgentTokenActions({ setError, setBusy: setRemoving });
  const mounted = useRef(true);
  useEffect(
    () => () => {
      mounted.current = false;
    },
    [],
  );

  const loadRoles = useCallback(async () => {
    try {
      const answer = await fetchPeopleRoles();
      if (answer.ok && mounted.current) setRoleMap(answer.people);
    } catch (err) {
      logger.debug(TAG, "Roles not loaded:", err);
    }
  }, []);

  const loadInvites = useCallback(async () => {
    try {
      const answer = await fetchInvites();
      if (answer.ok && mounted.current) setInvites(answer.invites);
    } catch (err) {
      logger.debug(TAG, "Invites not loaded:", err);
    }
  }, []);

  useEffect(() => {
    void loadRoles();
  }, [peopleKey, loadRoles]);

  useEffect(() => {
    void loadInvites();
  }, [loadInvites]);

  const submitInvite = async () => {
    const address = email.trim();
    setError(null);
    setSending(true);
    try {
      const answer = await sendInvite(address, inviteRole);
      if (!answer.ok) {
        setError(errorText(answer, "Failed to send invite"));
        return;
      }
      const url = answer.body.invite_url;
      if (answer.body.email_sent === true) {
        showToast(`Invite sent to ${address}`, "success");
      } else if (typeof url === "string" && url !== "") {
        setLinkPanel({ email: address, url: appAddress(url) });
      }
      setEmail("");
      setInviteRole("member");
      setFormOpen(false);
      void loadInvites();
      void loadRoles();
    } catch (err) {
      logger.error(TAG, "Invite failed:", err);
      setError("Failed to send invite");
    } finally {
      if (mounted.current) setSending(false);
    }
  };

  const cancel = async (invite: Invite) => {
    setError(null);
    setCancelling((s) => new Set(s).add(invite.id));
    try {
      const answer = await cancelInvite(invite.id);
      if (!answer.ok) setError(errorText(answer, "Failed to cancel invite"));
      else setInvites((list) => list.filter((i) => i.id !== invite.id));
    } catch (err) {
      logger.error(TAG, "Cancel invite failed:", err);
      setError("Failed to cancel invite");
    } finally {
      setCancelling((s) => {
        const next = new Set(s);
        next.delete(invite.id);
        return next;
      });
    }
  };

  const copyLink = async (url: string) => {
    if (await copyToClipboard(url)) showToast("Invite link copied", "success");
    else showToast("Could not copy. Select the link to copy it.", "error");
  };

  const secondLine = (person: Agent): string => {
    const known = roleMap.get(person.agent_id);
    const parts = [
      known?.role && isOrgRole(known.role) ? ORG_ROLE_LABELS[known.role] : null,
      known?.email ?? null,
    ].filter((p): p is string => !!p);
    return parts.length > 0 ? parts.join(" · ") : `@${mentionName(person)}`;
  };

  return (
    <div className="flex flex-col gap-5">
      <div className="flex items-start justify-between gap-3">
        <div>
          <h3 className="text-[15px] font-semibold text-ink">
            {people.length} {people.length === 1 ? "person" : "people"}
          </h3>
          <p className="text-[13px] text-(--text-secondary)">
            Everyone who can sign in to this space.
          </p>
        </div>
        {manages && !formOpen && (
          <button type="button" className={BRAND_BUTTON_CLASS} onClick={() => setFormOpen(true)}>
            Invite
          </button>
        )}
      </div>

      {manages && formOpen && (
        <InviteForm
          roles={roles}
          email={email}
          role={inviteRole}
          sending={sending}
          onEmail={setEmail}
          onRole={setInviteRole}
          onSubmit={() => void submitInvite()}
          onCancel={() => setFormOpen(false)}
        />
      )}

      {linkPanel && (
        <div className="rounded-xl border border-line p-4" data-testid="invite-link-panel">
          <p className="text-[13px] font-semibold text-ink">
            The email to {linkPanel.email} could not be sent
          </p>
          <p className="text-[13px] text-(--text-secondary)">
            Send them this link yourself. It is their invite.
          </p>
          <p className="mt-2 font-mono text-xs break-all select-all text-ink">{linkPanel.url}</p>
          <div className="mt-3 flex gap-2">
            <button
              type="button"
              className={SECONDARY_BUTTON_CLASS}
              onClick={() => void copyLink(linkPanel.url)}
            >
              Copy
            </button>
            <button type="button" className={TEXT_BUTTON_CLASS} onClick={() => setLinkPanel(null)}>
              Dismiss
            </button>
          </div>
        </div>
      )}

      {error !== null && (
        <p role="alert" className="text-[13px] text-(--danger)">
          {error}
        </p>
      )}

      {loading && people.length === 0 ? (
        <PageLoader label="Loading people…" />
      ) : (
        <ul aria-label="People" className="flex flex-col">
          {people.map((person) => {
            const me = person.agent_id === currentAgentId;
            return (
              <li key={person.agent_id} className="flex items-center gap-3 py-2">
                <AgentAvatar
                  name={person.name}
                  agentType={person.agent_type}
                  agentId={person.agent_id}
                  {...(person.avatar !== undefined ? { avatar: person.avatar } : {})}
                  size={40}
                />
                <div className="min-w-0 flex-1">
                  <p className="truncate text-[14px] font-medium text-ink">
                    {person.name}
                    {me ? " (you)" : ""}
                  </p>
                  <p className="truncate text-xs text-(--text-secondary)">{secondLine(person)}</p>
                </div>
                {manages && !me && (
                  <button
                    type="button"
                    className={TEXT_BUTTON_CLASS}
                    disabled={removing || removal.deleteTarget !== null}
                    onClick={() =>
                      removal.requestDelete({ agent_id: person.agent_id, name: person.name })
                    }
                  >
                    Remove
                  </button>
                )}
              </li>
            );
          })}
        </ul>
      )}

      {invites.length > 0 && (
        <section aria-label="Pending invites">
          <h4 className="mb-1 text-xs font-semibold text-(--text-secondary)">Invited</h4>
          <ul className="flex flex-col">
            {invites.map((invite) => (
              <li key={invite.id} className="flex items-center gap-3 py-2">
                <span
                  aria-hidden="true"
                  className="inline-flex size-10 shrink-0 items-center justify-center rounded-[10px] border border-dashed border-line text-(--text-tertiary)"
                >
                  <Icon name="mail" size={18} />
                </span>
                <div className="min-w-0 flex-1">
                  <p className="truncate text-[14px] text-ink">{invite.email}</p>
                  <p className="truncate text-xs text-(--text-secondary)">
                    {[
                      isOrgRole(invite.role) ? ORG_ROLE_LABELS[invite.role] : null,
                      invite.expires_at ? `expires ${localDate(invite.expires_at)}` : null,
                    ]
                      .filter(Boolean)
                      .join(" · ")}
                  </p>
                </div>
                {manages && (
                  <button
                    type="button"
                    className={TEXT_BUTTON_CLASS}
                    disabled={cancelling.has(invite.id)}
                    onClick={() => void cancel(invite)}
                  >
                    Cancel
                  </button>
                )}
              </li>
            ))}
          </ul>
        </section>
      )}

      <AgentTokenDialogs actions={removal} busy={removing} />
    </div>
  );
}

interface InviteFormProps {
  roles: readonly OrgRole[];
  email: string;
  role: OrgRole;
  sending: boolean;
  onEmail: (email: string) => void;
  onRole: (role: OrgRole) => void;
  onSubmit: () => void;
  onCancel: () => void;
}

function InviteForm(props: InviteFormProps) {
  const { roles, email, role, sending } = props;
  return (
    <form
      className="flex flex-col gap-3 rounded-xl border border-line p-4"
      onSubmit={(e) => {
        e.preventDefault();
        if (!sending && email.trim() !== "") props.onSubmit();
      }}
    >
      <div className="flex flex-wrap items-end gap-3">
        <div className="min-w-48 flex-1">
          <InviteEmailField label="Email" value={email} onChange={props.onEmail} />
        </div>
        <div>
          <InviteRoleSelect roles={roles} value={role} onChange={props.onRole} />
        </div>
        <button
          type="submit"
          className={BRAND_BUTTON_CLASS}
          disabled={sending || email.trim() === ""}
        >
          {sending ? "Sending…" : "Send invite"}
        </button>
      </div>
      <p className="text-xs text-(--text-secondary)">
        {ROLE_DESCRIPTIONS[role]}.{" "}
        <button type="button" className={LINK_BUTTON_CLASS} onClick={props.onCancel}>
          Cancel
        </button>
      </p>
    </form>
  );
}
