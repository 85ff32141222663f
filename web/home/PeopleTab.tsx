// The home page's People tab: the outcome of the last invitation, the
// pending invitations, and the table of the space's people with their role,
// state, mandate and actions. Errors and the busy flag belong to the page.

import { lazy, Suspense, useCallback, useEffect, useMemo, useRef, useState } from "react";
import { Link, useLocation } from "react-router";
import { appAddress, getSessionToken } from "../core/appFetch";
import {
  EMPTY_DASHBOARD_ACTIONS,
  EMPTY_DASHBOARD_AGENTS,
  useDashboardActionsOptional,
  useDashboardAgentsOptional,
  useDashboardMandatesOptional,
} from "../core/DashboardProvider";
import type { Agent } from "../core/dashboardRules";
import { logger } from "../core/logger";
import type { MandateSummary } from "../core/mandateSummaries";
import { AgentAvatar } from "../ui/AgentAvatar";
import { Chip } from "../ui/Chip";
import { FormDialog } from "../ui/Dialog";
import { Icon } from "../ui/Icon";
import {
  BRAND_BUTTON_CLASS,
  cx,
  INPUT_CLASS,
  SECONDARY_BUTTON_CLASS,
  TABLE_HEAD_CELL_CLASS,
  TEXT_BUTTON_CLASS,
} from "../ui/styleClasses";
import { useToast } from "../ui/ToastProvider";
import type { AgentTokenActions } from "../agents/useAgentTokenActions";
import { SESSION_EXPIRED_TEXT } from "../agents/useAgentTokenActions";
import { copyToClipboard } from "../dashboard/copyToClipboard";
import { canManageSpace, type OrgRole } from "../dashboard/orgRoles";
import {
  cancelInvite,
  errorText,
  fetchInvites,
  fetchPeopleRoles,
  sendInvite,
  type Invite,
  type PersonRole,
} from "../dashboard/spaceApi";
import { InviteEmailField, InviteRoleSelect } from "../dashboard/InviteFields";
import { useAppNavigate } from "../dashboard/useAppNavigate";
import { useOrgRole } from "../dashboard/useOrgRole";
import {
  INVITE_ROLE_DESCRIPTIONS,
  inviteResultOf,
  inviteRoleChoice,
  localDateOf,
  peopleOf,
  personActions,
  roleLabel,
  type InviteResult,
  type PersonAction,
} from "./peopleRules";

const MandatePanel = lazy(() =>
  import("../skills/MandatePanel").then((m) => ({ default: m.MandatePanel })),
);
const AttachSkillSetDialog = lazy(() =>
  import("../skills/AttachSkillSetDialog").then((m) => ({ default: m.AttachSkillSetDialog })),
);

const TAG = "people";
const HIGHLIGHT_MS = 2000;

export interface PeopleTabProps {
  setError: (error: string | null) => void;
  busy: boolean;
  setBusy: (busy: boolean) => void;
  tokenActions: AgentTokenActions;
}

export function PeopleTab({ setError, busy, setBusy, tokenActions }: PeopleTabProps) {
  const { agents, loading, onlineAgents, currentAgentId } =
    useDashboardAgentsOptional() ?? EMPTY_DASHBOARD_AGENTS;
  const { refreshAgents, createDm, loadMandateSummaries } =
    useDashboardActionsOptional() ?? EMPTY_DASHBOARD_ACTIONS;
  const mandates = useDashboardMandatesOptional();
  const mandatesSupported = mandates?.mandatesSupported ?? false;
  const viewerRole = useOrgRole();
  const navigate = useAppNavigate();
  const location = useLocation();
  const { showToast } = useToast();

  const people = useMemo(() => peopleOf(agents, currentAgentId), [agents, currentAgentId]);
  const agentKey = useMemo(
    () =>
      agents
        .map((a) => a.agent_id)
        .sort()
        .join("\u0000"),
    [agents],
  );
  const peopleKey = people.map((p) => p.agent_id).join(",");

  const [roles, setRoles] = useState<ReadonlyMap<string, PersonRole>>(new Map());
  const [invites, setInvites] = useState<Invite[]>([]);
  const [result, setResult] = useState<InviteResult | null>(null);
  const [inviting, setInviting] = useState(false);
  const [mandateFor, setMandateFor] = useState<Agent | null>(null);
  const [attachFor, setAttachFor] = useState<Agent | null>(null);
  const alive = useRef(true);
  useEffect(() => {
    alive.current = true;
    return () => {
      alive.current = false;
    };
  }, []);

  const loadRoles = useCallback(async () => {
    if (!getSessionToken()) return;
    try {
      const answer = await fetchPeopleRoles({ anyRole: true });
      if (answer.ok && alive.current) setRoles(answer.people);
    } catch (err) {
      logger.debug(TAG, "roles not loaded", String(err));
    }
  }, []);
  const loadInvites = useCallback(async () => {
    if (!getSessionToken()) return;
    try {
      const answer = await fetchInvites();
      if (answer.ok && alive.current) setInvites(answer.invites);
    } catch (err) {
      logger.debug(TAG, "invites not loaded", String(err));
    }
  }, []);

  useEffect(() => {
    void loadRoles();
  }, [agentKey, loadRoles]);
  useEffect(() => {
    void loadInvites();
  }, [loadInvites]);
  useEffect(() => {
    if (mandatesSupported && peopleKey !== "") void loadMandateSummaries(peopleKey.split(","));
    // The list of ids is the input; the loader is stable.
  }, [mandatesSupported, peopleKey]); // eslint-disable-line react-hooks/exhaustive-deps

  // The query's person: scrolled to the middle and highlighted, once per navigation.
  const queried = new URLSearchParams(location.search).get("agent");
  const target = queried && people.some((p) => p.agent_id === queried) ? queried : null;
  const [flash, setFlash] = useState<string | null>(null);
  const shownFor = useRef<string | null>(null);
  useEffect(() => {
    if (!target || shownFor.current === location.key) return;
    shownFor.current = location.key;
    setFlash(target);
    document
      .getElementById(`agent-${target}`)
      ?.scrollIntoView?.({ block: "center", behavior: "smooth" });
  }, [target, location.key]);
  useEffect(() => {
    if (flash === null) return;
    const timer = setTimeout(() => setFlash(null), HIGHLIGHT_MS);
    return () => clearTimeout(timer);
  }, [flash]);

  const send = async (email: string, role: OrgRole): Promise<boolean> => {
    if (!getSessionToken()) {
      setError(SESSION_EXPIRED_TEXT);
      return false;
    }
    setError(null);
    setBusy(true);
    try {
      const answer = await sendInvite(email, role);
      if (!alive.current) return false;
      if (!answer.ok) {
        setError(errorText(answer, "Failed to send invite"));
        return false;
      }
      setResult(inviteResultOf(email, answer.body));
      void refreshAgents().catch(() => {});
      void loadInvites();
      void loadRoles();
      return true;
    } catch (err) {
      logger.warn(TAG, "invite failed", String(err));
      setError("Something went wrong");
      return false;
    } finally {
      setBusy(false);
    }
  };

  const cancel = async (invite: Invite) => {
    setError(null);
    try {
      const answer = await cancelInvite(invite.id);
      if (!alive.current) return;
      if (!answer.ok) {
        setError(errorText(answer, "Failed to cancel invite"));
        return;
      }
      setInvites((list) => list.filter((i) => i.id !== invite.id));
      void refreshAgents().catch(() => {});
    } catch (err) {
      logger.warn(TAG, "cancel invite failed", String(err));
      setError("Failed to cancel invite");
    }
  };

  const message = async (person: Agent) => {
    try {
      const room = await createDm(person.agent_id);
      if (room) navigate(`/dashboard/rooms/${room}`);
    } catch (err) {
      logger.warn(TAG, "direct message failed", String(err));
    }
  };

  const copyLink = async (url: string) => {
    if (await copyToClipboard(url)) showToast("Invite link copied", "success");
    else showToast("Could not copy. Select the link to copy it.", "error");
  };

  const run = (action: PersonAction, person: Agent) => {
    const target = { agent_id: person.agent_id, name: person.name };
    if (action === "mandate") setMandateFor(person);
    else if (action === "attach") setAttachFor(person);
    else if (action === "regenerate") tokenActions.requestRegenerate(target);
    else if (action === "revoke") void tokenActions.handleRevoke(person.agent_id);
    else tokenActions.requestDelete(target);
  };

  return (
    <div data-people-tab="" className="flex flex-col gap-5 px-4 pb-6 sm:px-6">
      {result && (
        <InviteResultPanel
          result={result}
          onCopy={(url) => void copyLink(url)}
          onDismiss={() => setResult(null)}
        />
      )}
      {invites.length > 0 && (
        <section aria-label="Pending Invites" className="flex flex-col gap-2">
          <h2 className="text-[14px] font-semibold text-ink">Pending Invites</h2>
          <ul className="flex flex-col divide-y divide-line rounded-xl border border-line">
            {invites.map((invite) => (
              <li key={invite.id} className="flex items-center gap-3 px-3.5 py-2.5">
                <div className="min-w-0 flex-1">
                  <p className="truncate text-[13px] text-ink">{invite.email}</p>
                  <p className="text-xs text-ink-3">
                    {roleLabel(invite.role)} · Expires {localDateOf(invite.expires_at, "—")}
                  </p>
                </div>
                <button
                  type="button"
                  className={cx(TEXT_BUTTON_CLASS, "text-bad")}
                  onClick={() => void cancel(invite)}
                >
                  Cancel
                </button>
              </li>
            ))}
          </ul>
        </section>
      )}
      <section aria-label="Members" className="flex flex-col gap-3">
        <div className="flex items-center gap-3">
          <h2 className="flex-1 text-[14px] font-semibold text-ink">Members</h2>
          <button type="button" className={BRAND_BUTTON_CLASS} onClick={() => setInviting(true)}>
            Invite person
          </button>
        </div>
        {loading && people.length === 0 ? (
          <p className="text-[13px] text-ink-2">Loading people…</p>
        ) : people.length === 0 ? (
          <p className="text-[13px] text-ink-2">No people yet. Invite a user to get started.</p>
        ) : (
          <PeopleTable
            people={people}
            me={currentAgentId}
            roles={roles}
            online={onlineAgents}
            summaries={mandatesSupported ? (mandates?.mandateSummaries ?? {}) : null}
            highlighted={flash}
            actionsOf={(person) =>
              personActions({
                me: person.agent_id === currentAgentId,
                revoked: !!person.revoked_at,
                mandatesSupported,
                viewerRole,
              })
            }
            onMessage={(person) => void message(person)}
            onAction={run}
          />
        )}
      </section>
      {inviting && (
        <InviteDialog
          viewerRole={viewerRole}
          busy={busy}
          onCancel={() => setInviting(false)}
          onSend={async (email, role) => {
            if (await send(email, role)) setInviting(false);
          }}
        />
      )}
      {mandateFor && (
        <Suspense fallback={null}>
          <MandatePanel
            agent={mandateFor}
            canManage={canManageSpace(viewerRole)}
            onClose={() => setMandateFor(null)}
          />
        </Suspense>
      )}
      {attachFor && (
        <Suspense fallback={null}>
          <AttachSkillSetDialog agent={attachFor} onClose={() => setAttachFor(null)} />
        </Suspense>
      )}
    </div>
  );
}

function InviteResultPanel({
  result,
  onCopy,
  onDismiss,
}: {
  result: InviteResult;
  onCopy: (url: string) => void;
  onDismiss: () => void;
}) {
  const sent = result.email_sent;
  const url = result.invite_url ? appAddress(result.invite_url) : null;
  return (
    <section
      role="status"
      data-invite-result={sent ? "sent" : "created"}
      className={cx(
        "flex flex-col gap-2 rounded-xl px-4 py-3 text-[13px]",
        sent ? "bg-good-wash text-good" : "bg-warn-wash text-warn",
      )}
    >
      <div className="flex items-start gap-3">
        <div className="min-w-0 flex-1">
          <p className="font-semibold">{sent ? "Invite sent" : "Invite created"}</p>
          <p>
            {sent
              ? `${result.email} will receive an email shortly`
              : "Email failed to send - copy link below to share manually"}
          </p>
        </div>
        <button type="button" className={TEXT_BUTTON_CLASS} onClick={onDismiss}>
          Dismiss
        </button>
      </div>
      {!sent && url && (
        <div className="flex gap-2">
          <input
            readOnly
            aria-label="Invite link"
            className={cx(INPUT_CLASS, "font-mono text-xs")}
            value={url}
            onFocus={(e) => e.target.select()}
          />
          <button type="button" className={SECONDARY_BUTTON_CLASS} onClick={() => onCopy(url)}>
            Copy
          </button>
        </div>
      )}
    </section>
  );
}

const ACTION_LABELS: Readonly<Record<PersonAction, string>> = {
  mandate: "Mandate",
  attach: "Attach skill set",
  regenerate: "Regenerate token",
  revoke: "Revoke access",
  delete: "Delete agent",
};

interface PeopleTableProps {
  people: readonly Agent[];
  me: string | null;
  roles: ReadonlyMap<string, PersonRole>;
  online: ReadonlySet<string>;
  /** The mandate summaries by agent id, or null when the space has no mandates. */
  summaries: Readonly<Record<string, MandateSummary[] | undefined>> | null;
  highlighted: string | null;
  actionsOf: (person: Agent) => PersonAction[];
  onMessage: (person: Agent) => void;
  onAction: (action: PersonAction, person: Agent) => void;
}

/** The table of the space's people; columns give way as the width shrinks. */
export function PeopleTable(props: PeopleTableProps) {
  const { people, me, roles, online, summaries, highlighted } = props;
  const wideCell = "hidden lg:table-cell";
  const mediumCell = "hidden md:table-cell";
  const cell = "px-3.5 py-2.5 align-middle";
  return (
    <div className="overflow-x-auto rounded-xl border border-line">
      <p className="px-3.5 pt-2.5 text-xs font-semibold text-ink-3">
        People <span className="font-normal">{people.length}</span>
      </p>
      <table aria-label="People" className="w-full border-collapse text-[13px]">
        <thead>
          <tr>
            <th className={TABLE_HEAD_CELL_CLASS}>Person</th>
            <th className={cx(TABLE_HEAD_CELL_CLASS, wideCell)}>Role</th>
            <th className={cx(TABLE_HEAD_CELL_CLASS, wideCell)}>Status</th>
            {summaries && <th className={cx(TABLE_HEAD_CELL_CLASS, wideCell)}>Mandate</th>}
            <th className={cx(TABLE_HEAD_CELL_CLASS, mediumCell)}>Created</th>
            <th className={cx(TABLE_HEAD_CELL_CLASS, "text-right")}>Actions</th>
          </tr>
        </thead>
        <tbody>
          {people.map((person) => {
            const revoked = !!person.revoked_at;
            const known = roles.get(person.agent_id);
            return (
              <tr
                key={person.agent_id}
                id={`agent-${person.agent_id}`}
                data-highlighted={highlighted === person.agent_id ? "" : undefined}
                className={cx(
                  "border-b border-line transition-colors duration-1000 last:border-b-0",
                  highlighted === person.agent_id && "bg-accent-wash",
                  revoked && "opacity-50",
                )}
              >
                <td className={cell}>
                  <button
                    type="button"
                    title={`Message ${person.name}`}
                    className="flex min-w-0 items-center gap-2.5 text-left"
                    onClick={() => props.onMessage(person)}
                  >
                    <span className="relative shrink-0">
                      <AgentAvatar
                        name={person.name}
                        agentType={person.agent_type}
                        agentId={person.agent_id}
                        avatar={person.avatar}
                        size={32}
                        animated={!revoked}
                      />
                      {online.has(person.agent_id) && (
                        <span
                          aria-label="online"
                          className="absolute -right-0.5 -bottom-0.5 size-2.5 rounded-full border-2 border-(--bg-base) bg-good"
                        />
                      )}
                    </span>
                    <span className="flex min-w-0 flex-col">
                      <span className="flex items-center gap-1.5 truncate font-medium text-ink">
                        {person.name}
                        {person.agent_id === me && <Chip>you</Chip>}
                      </span>
                      <span className="truncate font-mono text-xs text-ink-3">
                        {person.agent_id}
                      </span>
                    </span>
                  </button>
                </td>
                <td className={cx(cell, wideCell)}>
                  {known?.role ? (
                    <Chip tone={known.role === "owner" ? "info" : "neutral"}>
                      {roleLabel(known.role)}
                    </Chip>
                  ) : (
                    <span className="text-ink-3">Not joined</span>
                  )}
                </td>
                <td className={cx(cell, wideCell)}>
                  <span className={revoked ? "text-ink-3" : "text-good"}>
                    {revoked ? "revoked" : "active"}
                  </span>
                  {known?.email && (
                    <span
                      title={known.email}
                      className="block max-w-48 truncate text-xs text-ink-3"
                    >
                      {known.email}
                    </span>
                  )}
                </td>
                {summaries && (
                  <td className={cx(cell, wideCell)}>
                    <MandateCell person={person} summaries={summaries[person.agent_id]} />
                  </td>
                )}
                <td className={cx(cell, mediumCell, "text-ink-3")}>
                  {localDateOf(person.created_at, "—")}
                </td>
                <td className={cx(cell, "text-right")}>
                  <div className="flex flex-wrap justify-end gap-1">
                    {props.actionsOf(person).map((action) => (
                      <button
                        key={action}
                        type="button"
                        title={action === "attach" ? "Attach skill set…" : undefined}
                        className={cx(
                          TEXT_BUTTON_CLASS,
                          (action === "revoke" || action === "delete") && "text-bad",
                        )}
                        onClick={() => props.onAction(action, person)}
                      >
                        {ACTION_LABELS[action]}
                      </button>
                    ))}
                  </div>
                </td>
              </tr>
            );
          })}
        </tbody>
      </table>
    </div>
  );
}

function MandateCell({
  person,
  summaries,
}: {
  person: Agent;
  summaries: MandateSummary[] | undefined;
}) {
  const strict = person.enforce_mandate === true && (
    <span
      role="img"
      aria-label="Strict mandate"
      title="Strict mode: messages must carry the current mandate hash"
      className="text-info"
    >
      <Icon name="shield" size={14} />
    </span>
  );
  let body;
  if (summaries === undefined) body = <span className="text-ink-3">…</span>;
  else if (summaries.length === 0) body = <span className="text-ink-3">None</span>;
  else {
    body = summaries.map((s) => (
      <Link
        key={s.set_id}
        to={`/dashboard/skill-sets/${encodeURIComponent(s.set_id)}`}
        className="rounded-full bg-surface-3 px-2 py-0.5 text-xs text-ink-2 hover:underline"
      >
        {s.name}
      </Link>
    ));
  }
  return (
    <span className="flex flex-wrap items-center gap-1">
      {strict}
      {body}
    </span>
  );
}

interface InviteDialogProps {
  viewerRole: unknown;
  busy: boolean;
  onCancel: () => void;
  onSend: (email: string, role: OrgRole) => Promise<void>;
}

function InviteDialog({ viewerRole, busy, onCancel, onSend }: InviteDialogProps) {
  const choice = inviteRoleChoice(viewerRole);
  const [email, setEmail] = useState("");
  const [role, setRole] = useState<OrgRole>("member");
  const cancel = () => {
    setEmail("");
    setRole("member");
    onCancel();
  };
  return (
    <FormDialog
      title="Invite User"
      submitLabel="Send Invite"
      busyLabel="Sending..."
      busy={busy}
      submitDisabled={email.trim() === ""}
      onCancel={cancel}
      onSubmit={() => void onSend(email.trim(), choice.length > 0 ? role : "member")}
    >
      <div className="flex flex-col gap-3">
        <div>
          <InviteEmailField label="Email address" value={email} onChange={setEmail} />
        </div>
        {choice.length > 0 && (
          <div>
            <InviteRoleSelect roles={choice} value={role} onChange={setRole} />
            <p className="mt-1 text-xs text-ink-3">{INVITE_ROLE_DESCRIPTIONS[role]}</p>
          </div>
        )}
        <p className="text-xs text-ink-3">
          They'll receive an email with a link to join this workspace.
        </p>
      </div>
    </FormDialog>
  );
}
