// The space's GitHub access for managed agents: the GitHub App's
// installations with the agents that use each, and one card per agent on a
// personal access token, where managers replace the token or switch the
// agent to the app.

import { useEffect, useRef, useState } from "react";
import { openExternal } from "../core/externalLink";
import { AgentAvatar } from "../ui/AgentAvatar";
import { Icon } from "../ui/Icon";
import {
  BRAND_BUTTON_CLASS,
  cx,
  FIELD_LABEL_CLASS,
  INPUT_CLASS,
  SECONDARY_BUTTON_CLASS,
  TEXT_BUTTON_CLASS,
} from "../ui/styleClasses";
import { useToast } from "../ui/ToastProvider";
import { RestartDeclinedError } from "../core/restartConfirm";
import { isSwitchSettled, SWITCH_WAIT_MS } from "./githubCardRules";
import { ManagedError, managedApi } from "./managedApi";
import { freshManagedOverview } from "./managedOverviewStore";
import type { ManagedAgent, ManagedOverview } from "./managedRecords";
import {
  CLASSIC_PREFIX,
  FINE_GRAINED_PREFIX,
  isGithubTokenFormat,
  tokenExpiryText,
} from "./managedRules";
import { RepoPicker } from "./RepoPicker";
import { CARD_CLASS, DASHED_CARD_CLASS, SettingsSection } from "./SettingsSection";
import { GITHUB_MARK } from "./sectionIcons";
import type { ManagedState } from "./useManaged";

export interface GithubCardProps {
  data: ManagedOverview;
  act: ManagedState["act"];
  onUseToken?: () => void;
}

const onToken = (a: ManagedAgent) => a.github_auth === "token";

export function GithubCard({ data, act, onUseToken }: GithubCardProps) {
  const canManage = data.can_manage;
  const tokenAgents = data.agents.filter(onToken);
  const install = () =>
    void act(async () => {
      await openExternal(await managedApi.githubInstallUrl());
    });
  const hasInstallations = data.installations.length > 0;

  return (
    <SettingsSection
      title="GitHub"
      icon={GITHUB_MARK}
      count={data.installations.length + tokenAgents.length}
      action={
        canManage && data.github_configured ? (
          <button type="button" className={SECONDARY_BUTTON_CLASS} onClick={install}>
            {hasInstallations ? "Add account" : "Connect GitHub"}
          </button>
        ) : undefined
      }
    >
      <div className="space-y-3" data-card="github">
        {!data.github_configured && (
          <p className={DASHED_CARD_CLASS}>The ovela GitHub app isn't set up on this server.</p>
        )}
        {data.github_configured && !hasInstallations && (
          <p className={DASHED_CARD_CLASS}>
            Agents work in your GitHub repos. Connect GitHub to install the ovela app on your
            account or org and pick the repos it may see. You'll finish in your browser, then come
            back here.
          </p>
        )}
        {data.installations.map((installation) => {
          const users = data.agents.filter(
            (a) => !onToken(a) && a.github_installation_id === installation.installation_id,
          );
          return (
            <div
              key={installation.installation_id}
              className={cx(CARD_CLASS, "p-4")}
              data-installation={installation.account_login}
            >
              <div className="flex items-center gap-3">
                {GITHUB_MARK}
                <div>
                  <p className="font-medium text-ink">{installation.account_login}</p>
                  <p className="text-xs text-ink-3">
                    GitHub App · connected{users.length === 0 ? " · no agent uses it yet" : ""}
                  </p>
                </div>
              </div>
              {users.map((agent) => (
                <div key={agent.agent_id} className="mt-3 border-t border-line pt-3">
                  <div className="mb-1 flex items-center gap-2">
                    <AgentAvatar name={agent.name} agentId={agent.agent_id} size={24} />
                    <span className="text-sm font-medium text-ink">{agent.name}</span>
                  </div>
                  <RepoPicker agent={agent} canManage={canManage} act={act} />
                </div>
              ))}
            </div>
          );
        })}
        {tokenAgents.map((agent) => (
          <TokenCard key={agent.agent_id} data={data} agent={agent} act={act} install={install} />
        ))}
        {data.github_configured && hasInstallations && (
          <p className="text-xs text-ink-3">
            Each agent works only in the repos you pick for it, from the ones you can open on
            GitHub. To offer an agent more repos, share them with the ovela app in its settings on
            GitHub, then connect GitHub again here.
          </p>
        )}
        {onUseToken && (
          <p className="text-xs text-ink-3">
            {data.github_configured ? "Can't install apps in your org? " : ""}
            <button type="button" className={TEXT_BUTTON_CLASS} onClick={onUseToken}>
              Use an access token instead
            </button>
            : paste a personal access token when you create the agent, no browser step.
          </p>
        )}
      </div>
    </SettingsSection>
  );
}

interface TokenCardProps {
  data: ManagedOverview;
  agent: ManagedAgent;
  act: ManagedState["act"];
  install: () => void;
}

/** One agent on a personal access token. */
export function TokenCard({ data, agent, act, install }: TokenCardProps) {
  const { showToast } = useToast();
  const canManage = data.can_manage;
  const [form, setForm] = useState<"replace" | "switch" | null>(null);
  const [token, setToken] = useState("");
  const [saving, setSaving] = useState(false);
  const [installation, setInstallation] = useState(data.installations[0]?.installation_id ?? 0);
  const [switching, setSwitching] = useState(false);
  const [switchError, setSwitchError] = useState<{ text: string; reconnect: boolean } | null>(null);
  const alive = useRef(true);

  useEffect(() => {
    alive.current = true;
    return () => {
      alive.current = false;
    };
  }, []);

  // After a switch the card stays busy while the overview still shows the
  // agent on its token, but never longer than two polling rounds.
  const [waiting, setWaiting] = useState(false);
  useEffect(() => {
    if (!waiting) return;
    const timer = setTimeout(() => setWaiting(false), SWITCH_WAIT_MS);
    return () => clearTimeout(timer);
  }, [waiting]);
  const busy = switching || waiting;

  const expiry = tokenExpiryText(agent.github_token_expires_ms, Date.now());
  const account =
    data.installations.find((i) => i.installation_id === installation)?.account_login ?? "";

  const replace = async () => {
    if (!isGithubTokenFormat(token) || saving) return;
    setSaving(true);
    const ok = await act(
      () => managedApi.updateAgent(agent.agent_id, { github_token: token.trim() }),
      `${agent.name} uses the new token from its next task.`,
    );
    if (!alive.current) return;
    setSaving(false);
    if (ok) {
      setToken("");
      setForm(null);
    }
  };

  const closeReplace = () => {
    setToken("");
    setForm(null);
  };

  const switchToApp = async () => {
    if (busy || installation === 0) return;
    setSwitching(true);
    setSwitchError(null);
    try {
      await managedApi.updateAgent(agent.agent_id, { github_installation_id: installation });
    } catch (error) {
      if (!alive.current) return;
      setSwitching(false);
      if (error instanceof RestartDeclinedError) {
        showToast(error.message, "info");
        return;
      }
      setSwitchError({
        text: (error instanceof Error && error.message) || "Couldn’t switch to the GitHub App",
        reconnect: error instanceof ManagedError && error.status === 409,
      });
      return;
    }
    await act(async () => {}, `${agent.name} uses the GitHub App from its next task.`);
    if (!alive.current) return;
    setSwitching(false);
    // Unless the reload that act ran failed or already shows the switch, wait for the next one.
    if (!isSwitchSettled(freshManagedOverview(), agent.agent_id)) setWaiting(true);
  };

  return (
    <div className={cx(CARD_CLASS, "p-4")} data-token-agent={agent.name}>
      <div className="flex items-start gap-3">
        <span className={expiry.warn ? "text-warn" : "text-ink-2"}>
          <Icon name="key" size={18} />
        </span>
        <div className="min-w-0 flex-1">
          <p className="font-medium text-ink">@{agent.github_token_login ?? agent.name}</p>
          <p className="text-xs text-ink-3">
            Access token ·{" "}
            <span className={expiry.warn ? "text-warn" : undefined}>
              {expiry.text.toLowerCase()}
            </span>{" "}
            · used by {agent.name}
          </p>
        </div>
        {canManage && form === null && (
          <div className="flex shrink-0 gap-2">
            {data.installations.length > 0 && (
              <button type="button" className={TEXT_BUTTON_CLASS} onClick={() => setForm("switch")}>
                Switch to GitHub App
              </button>
            )}
            <button type="button" className={TEXT_BUTTON_CLASS} onClick={() => setForm("replace")}>
              Replace token
            </button>
          </div>
        )}
      </div>
      {form === "replace" && (
        <form
          className="mt-3 flex gap-2"
          onSubmit={(e) => {
            e.preventDefault();
            void replace();
          }}
        >
          <input
            type="password"
            className={INPUT_CLASS}
            aria-label="New token"
            autoComplete="off"
            spellCheck={false}
            placeholder={`${FINE_GRAINED_PREFIX}… or ${CLASSIC_PREFIX}…`}
            value={token}
            onChange={(e) => setToken(e.target.value)}
          />
          <button
            type="submit"
            className={BRAND_BUTTON_CLASS}
            disabled={saving || !isGithubTokenFormat(token)}
          >
            {saving ? "Saving…" : "Save"}
          </button>
          <button type="button" className={TEXT_BUTTON_CLASS} onClick={closeReplace}>
            Cancel
          </button>
        </form>
      )}
      {form === "switch" && (
        <div className="mt-3 space-y-2 text-sm" data-switch="">
          {data.installations.length > 1 && (
            <div>
              <label className={FIELD_LABEL_CLASS} htmlFor={`switch-${agent.agent_id}`}>
                GitHub App installation
              </label>
              <select
                id={`switch-${agent.agent_id}`}
                className={INPUT_CLASS}
                value={installation}
                onChange={(e) => {
                  setInstallation(Number(e.target.value));
                  setSwitchError(null);
                }}
              >
                {data.installations.map((i) => (
                  <option key={i.installation_id} value={i.installation_id}>
                    {i.account_login}
                  </option>
                ))}
              </select>
            </div>
          )}
          <p className="text-ink-2">
            {data.installations.length === 1
              ? `Switch ${agent.name} to the GitHub App on ${account}? `
              : ""}
            PRs will be opened by the GitHub App bot instead of{" "}
            {agent.github_token_login ? `@${agent.github_token_login}` : "the token’s owner"}; the
            token is deleted from ovela; applies from the next run.
          </p>
          {switchError && (
            <p className="text-bad">
              {switchError.text}{" "}
              {switchError.reconnect && (
                <button type="button" className={TEXT_BUTTON_CLASS} onClick={install}>
                  Connect GitHub again
                </button>
              )}
            </p>
          )}
          <div className="flex gap-2">
            <button
              type="button"
              className={BRAND_BUTTON_CLASS}
              disabled={busy || installation === 0}
              onClick={() => void switchToApp()}
            >
              {busy ? "Switching…" : "Switch to GitHub App"}
            </button>
            <button
              type="button"
              className={TEXT_BUTTON_CLASS}
              disabled={busy}
              onClick={() => {
                setSwitchError(null);
                setForm(null);
              }}
            >
              Cancel
            </button>
          </div>
        </div>
      )}
      <div className="mt-3 border-t border-line pt-3">
        <RepoPicker agent={agent} canManage={canManage} act={act} />
      </div>
    </div>
  );
}
