// The details panel of one agent: its status, the live run with Stop and
// the recent runs, the mandate, the managed settings, the GitHub connection
// of a managed agent that has none, the setup facts and the removal of a
// managed agent. Every change goes through `act` of useManaged.

import { lazy, Suspense, useContext, useEffect, useMemo, useState, type ReactNode } from "react";
import {
  EMPTY_DASHBOARD_ACTIONS,
  EMPTY_DASHBOARD_AGENTS,
  EMPTY_DASHBOARD_ROOMS,
  useDashboardActionsOptional,
  useDashboardAgentsOptional,
  useDashboardMandates,
  useDashboardRoomsOptional,
} from "../core/DashboardProvider";
import type { Agent } from "../core/dashboardRules";
import { AgentPhoto } from "../dashboard/AgentPhoto";
import { canManageSpace } from "../dashboard/orgRoles";
import { DetailList, DetailRow, ProfileNameHeader } from "../dashboard/profileKit";
import { TabContext } from "../dashboard/TabContext";
import { useOrgRole } from "../dashboard/useOrgRole";
import { ConfirmDialog } from "../ui/Dialog";
import { Icon } from "../ui/Icon";
import { cx, DANGER_BUTTON_CLASS, SECONDARY_BUTTON_CLASS } from "../ui/styleClasses";
import { AgentActivity } from "./AgentActivity";
import { AgentTokenDialogs } from "./AgentTokenDialogs";
import { BotTokenCard } from "./BotTokenCard";
import { useAgentTokenActions, type AgentTokenActions } from "./useAgentTokenActions";
import {
  agentModelLabel,
  buildAgentEntries,
  channelRoomNamer,
  type AgentEntry,
} from "./agentEntries";
import { AgentMandateSection } from "./AgentMandateSection";
import { AgentStatusButton } from "./AgentStatus";
import {
  AccessBlock,
  SaveBar,
  SettingsBlock,
  useAgentSettingsForm,
  type SettingsForm,
} from "./AgentSettingsForm";
import { monthCostText } from "./AgentList";
import { GithubConnectSection } from "./GithubConnectSection";
import { managedApi } from "./managedApi";
import type { ManagedAgent, ManagedOverview } from "./managedRecords";
import { formatUsd, tokenExpiryText } from "./managedRules";
import { SettingsSection } from "./SettingsSection";
import { StatusDot } from "./StatusDot";
import { useManaged, type ManagedState } from "./useManaged";
import { useShownStatus } from "./useShownStatus";

const MandatePanel = lazy(() =>
  import("../skills/MandatePanel").then((m) => ({ default: m.MandatePanel })),
);

export interface AgentDetailsProps {
  agentId: string;
}

export function AgentDetails({ agentId }: AgentDetailsProps) {
  const { agents, onlineAgents } = useDashboardAgentsOptional() ?? EMPTY_DASHBOARD_AGENTS;
  const managed = useManaged();
  const agent = agents.find((a) => a.agent_id === agentId);
  const entry = useMemo(
    () => (agent ? buildAgentEntries([agent], managed.data, onlineAgents)[0]! : null),
    [agent, managed.data, onlineAgents],
  );
  const [mandateOpen, setMandateOpen] = useState(false);
  useEffect(() => setMandateOpen(false), [agentId]);
  if (!entry) return null;
  if (mandateOpen) {
    return <MandateSubPage agent={entry.agent} onBack={() => setMandateOpen(false)} />;
  }
  return (
    <DetailsBody
      key={agentId}
      entry={entry}
      managedState={managed}
      onOpenMandate={() => setMandateOpen(true)}
    />
  );
}

/** The mandate of the agent in place of the details, with a way back. */
function MandateSubPage({ agent, onBack }: { agent: Agent; onBack: () => void }) {
  const { active } = useContext(TabContext);
  const mayChange = canManageSpace(useOrgRole()) && !agent.revoked_at;
  useEffect(() => {
    if (!active) return;
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== "Escape" || event.defaultPrevented) return;
      event.preventDefault();
      onBack();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [active, onBack]);
  return (
    <div data-mandate-page="">
      <div className="sticky top-0 z-10 flex items-center gap-2 border-b border-line bg-(--bg-base) px-3 py-2">
        <button
          type="button"
          aria-label="Back to details"
          title="Back to details"
          className="inline-flex size-8 items-center justify-center rounded-md hover:bg-(--bg-hover)"
          onClick={onBack}
        >
          <Icon name="chevronLeft" size={16} />
        </button>
        <h2 className="truncate text-[15px] font-semibold text-ink">Mandate for {agent.name}</h2>
      </div>
      <Suspense fallback={null}>
        <MandatePanel agent={agent} canManage={mayChange} onClose={onBack} inline />
      </Suspense>
    </div>
  );
}

interface DetailsBodyProps {
  entry: AgentEntry;
  managedState: ManagedState;
  onOpenMandate: () => void;
}

function DetailsBody({ entry, managedState, onOpenMandate }: DetailsBodyProps) {
  const { data, loadError, unavailable, act, load } = managedState;
  const { rooms } = useDashboardRoomsOptional() ?? EMPTY_DASHBOARD_ROOMS;
  const { refreshAgents, refreshMandateSummary } =
    useDashboardActionsOptional() ?? EMPTY_DASHBOARD_ACTIONS;
  const mandates = useDashboardMandates();
  const role = useOrgRole();
  const roomName = useMemo(() => {
    const names = new Map(rooms.map((room) => [room.room_id, room.name]));
    return channelRoomNamer((id) => names.get(id));
  }, [rooms]);
  const { agent } = entry;
  const name = agent.name;
  const revoked = !!agent.revoked_at;
  const kindKnown = data !== null || unavailable;
  const canManage = data?.can_manage === true;
  const managedAgent = entry.managed;
  const mayAct = !!managedAgent && canManage;
  const formShown = !!managedAgent && !!data && canManage;
  const githubShown = !!managedAgent && !!data && managedAgent.github_auth === "none";
  const [removing, setRemoving] = useState<"confirm" | "busy" | null>(null);
  const [tokenError, setTokenError] = useState<string | null>(null);
  const [tokenBusy, setTokenBusy] = useState(false);
  const tokens = useAgentTokenActions({ setError: setTokenError, setBusy: setTokenBusy });
  // Token actions show and replace live credentials: owners and admins only.
  const tokenActionsShown = kindKnown && !managedAgent && canManageSpace(role);

  const remove = async () => {
    setRemoving("busy");
    const ok = await act(() => managedApi.removeAgent(agent.agent_id), `${name} removed`);
    setRemoving(null);
    if (ok) await refreshAgents();
  };

  const blocks = (form: SettingsForm | null) => (
    <>
      {form && <AccessBlock form={form} />}
      <AgentActivity
        entry={entry}
        catalog={data?.models}
        roomName={roomName}
        canStop={mayAct}
        act={act}
      />
      {mandates.mandatesSupported === true && (
        <AgentMandateSection
          agentId={agent.agent_id}
          mayChange={canManageSpace(role) && !revoked}
          summaries={mandates.mandateSummaries[agent.agent_id]}
          refresh={refreshMandateSummary}
          onOpen={onOpenMandate}
        />
      )}
      {form && <SettingsBlock form={form} />}
      {githubShown && data && managedAgent && (
        <GithubConnectSection
          agent={managedAgent}
          name={name}
          overview={data}
          canManage={canManage}
          act={act}
          reload={() => load(true)}
        />
      )}
      <SetupBlock
        entry={entry}
        overview={data}
        kindKnown={kindKnown}
        formShown={form !== null}
        githubShown={githubShown}
      />
      {tokenActionsShown && <TokenActionsBlock agent={agent} tokens={tokens} />}
      <ActionsBlock mayRemove={mayAct} onRemove={() => setRemoving("confirm")} />
      {form && (
        <div className="-mx-5">
          <SaveBar form={form} />
        </div>
      )}
    </>
  );

  return (
    <div className="flex flex-col" data-agent-details={agent.agent_id}>
      {!data && loadError && !unavailable && (
        <div className="mx-5 mt-4 rounded-lg bg-bad-wash px-3 py-2 text-[13px] text-bad">
          Couldn't load managed agents: {loadError}
        </div>
      )}
      {tokenError && (
        <div
          role="alert"
          className="mx-5 mt-4 rounded-lg bg-bad-wash px-3 py-2 text-[13px] text-bad"
        >
          {tokenError}
        </div>
      )}
      {tokens.regeneratedToken && (
        <div className="mx-5 mt-4">
          <BotTokenCard
            tone="violet"
            title={`New token for ${tokens.regeneratedToken.name}`}
            subtitle="The old token no longer works. Copy the new one now."
            token={tokens.regeneratedToken.token}
            onDismiss={tokens.dismissRegeneratedToken}
          />
        </div>
      )}
      <DetailsHeader entry={entry} roomName={roomName} kindKnown={kindKnown} />
      <div className="px-5">
        {formShown ? (
          <WithSettingsForm agent={managedAgent} overview={data} name={name} act={act}>
            {blocks}
          </WithSettingsForm>
        ) : (
          blocks(null)
        )}
      </div>
      <AgentTokenDialogs actions={tokens} busy={tokenBusy} />
      {removing && (
        <ConfirmDialog
          danger
          title={`Remove ${name}?`}
          description="Its current work stops and its access is revoked."
          confirmLabel="Remove"
          busyLabel="Removing..."
          busy={removing === "busy"}
          cancelDisabled={removing === "busy"}
          onCancel={() => setRemoving(null)}
          onConfirm={() => void remove()}
        />
      )}
    </div>
  );
}

/** The settings form's state for the blocks of a managed agent that the member may change. */
function WithSettingsForm({
  agent,
  overview,
  name,
  act,
  children,
}: {
  agent: ManagedAgent;
  overview: ManagedOverview;
  name: string;
  act: ManagedState["act"];
  children: (form: SettingsForm) => ReactNode;
}) {
  const form = useAgentSettingsForm(agent, overview, name, act);
  return <>{children(form)}</>;
}

function DetailsHeader({
  entry,
  roomName,
  kindKnown,
}: {
  entry: AgentEntry;
  roomName: (roomId: string) => string;
  kindKnown: boolean;
}) {
  const shown = useShownStatus(entry, roomName);
  const { agent, managed } = entry;
  const facts: string[] = [];
  if (managed) {
    facts.push(`${monthCostText(entry)} this month`);
    if (managed.repos.length > 0) {
      facts.push(`${managed.repos.length} ${managed.repos.length === 1 ? "repo" : "repos"}`);
    }
    const model = agentModelLabel(managed);
    if (model) facts.push(model);
  }
  return (
    <div className="flex flex-col items-center gap-2 px-5 pt-6 pb-4 text-center">
      <AgentPhoto agent={agent} size={64} />
      <ProfileNameHeader peer={agent} />
      {shown.own ? (
        <AgentStatusButton agentId={agent.agent_id} agentName={agent.name} />
      ) : (
        <p
          className="flex items-center gap-1.5 text-[13px] text-(--text-secondary)"
          data-status-text=""
        >
          <StatusDot state={shown.state} />
          <span>{shown.text}</span>
        </p>
      )}
      {managed && <p className="text-xs text-(--text-secondary)">{facts.join(" · ")}</p>}
      {!managed && kindKnown && !agent.revoked_at && (
        <p className="text-xs text-(--text-secondary)">
          Runs on its own machine. Mention it in a channel to give it work.
        </p>
      )}
    </div>
  );
}

/** What the "GitHub" setup row says of a managed agent. */
export function githubSetupText(
  agent: ManagedAgent,
  overview: ManagedOverview | null,
  now: number,
): string {
  if (agent.github_auth === "none") return "Not connected";
  if (agent.github_auth === "token") {
    const expiry = tokenExpiryText(agent.github_token_expires_ms, now).text.toLowerCase();
    return `Token as @${agent.github_token_login ?? "unknown"} · ${expiry}`;
  }
  const account = overview?.installations.find(
    (i) => i.installation_id === agent.github_installation_id,
  )?.account_login;
  return account ? `App · ${account}` : "GitHub App";
}

/** The "Key" setup row, or null when the agent has no key setting. */
export function keySetupText(agent: ManagedAgent): string | null {
  if (agent.llm_key_id === undefined && agent.use_space_llm_key === undefined) return null;
  if (typeof agent.llm_key_id === "string") return `Your key "${agent.llm_key_id}"`;
  if (agent.uses_own_key) return "Your own API key";
  if (agent.use_space_llm_key) {
    return "Your own API key once one is set; Ovela's model access until then";
  }
  return "Ovela's model access";
}

function SetupBlock({
  entry,
  overview,
  kindKnown,
  formShown,
  githubShown,
}: {
  entry: AgentEntry;
  overview: ManagedOverview | null;
  kindKnown: boolean;
  formShown: boolean;
  githubShown: boolean;
}) {
  const { agent, managed } = entry;
  const now = Date.now();
  const expiry =
    managed?.github_auth === "token" ? tokenExpiryText(managed.github_token_expires_ms, now) : null;
  const key = managed && !formShown ? keySetupText(managed) : null;
  return (
    <SettingsSection title="Setup">
      <DetailList>
        {managed && (
          <DetailRow name="Repos">
            {managed.repos.length > 0 ? managed.repos.join(", ") : "None"}
          </DetailRow>
        )}
        {managed && !githubShown && (
          <DetailRow name="GitHub">{githubSetupText(managed, overview, now)}</DetailRow>
        )}
        {managed && !formShown && (
          <>
            <DetailRow name="Run limit">{`${formatUsd(managed.max_run_cost_usd)} per task`}</DetailRow>
            <DetailRow name="Woken by">
              {managed.allow_bot_triggers ? "People and agents" : "People"}
            </DetailRow>
          </>
        )}
        {key && <DetailRow name="Key">{key}</DetailRow>}
        {!managed && kindKnown && <DetailRow name="Runs on">Its own machine</DetailRow>}
        <DetailRow name="ID">
          <span className="font-mono text-xs [overflow-wrap:anywhere]">{agent.agent_id}</span>
        </DetailRow>
      </DetailList>
      {expiry?.warn && (
        <p className="mt-2 text-[13px] text-warn">
          {`GitHub token: ${expiry.text.toLowerCase()}. It stops working when it expires.`}
        </p>
      )}
    </SettingsSection>
  );
}

function TokenActionsBlock({ agent, tokens }: { agent: Agent; tokens: AgentTokenActions }) {
  const target = { agent_id: agent.agent_id, name: agent.name };
  return (
    <div className="flex flex-wrap gap-2 pt-5">
      {!agent.revoked_at && (
        <>
          <button
            type="button"
            className={SECONDARY_BUTTON_CLASS}
            onClick={() => tokens.requestRegenerate(target)}
          >
            Regenerate token
          </button>
          <button
            type="button"
            className={SECONDARY_BUTTON_CLASS}
            onClick={() => void tokens.handleRevoke(agent.agent_id)}
          >
            Revoke token
          </button>
        </>
      )}
      <button
        type="button"
        className={DANGER_BUTTON_CLASS}
        onClick={() => tokens.requestDelete(target)}
      >
        Delete
      </button>
    </div>
  );
}

function ActionsBlock({ mayRemove, onRemove }: { mayRemove: boolean; onRemove: () => void }) {
  if (!mayRemove) return null;
  return (
    <div className={cx("flex flex-wrap gap-2 py-5")}>
      <button type="button" className={DANGER_BUTTON_CLASS} onClick={onRemove}>
        Remove agent
      </button>
    </div>
  );
}
