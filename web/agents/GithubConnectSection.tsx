// The GitHub connection of a managed agent that has none: its state, the
// install flow of the GitHub App, and the picker of an installation's
// repositories that connects the agent to them.

import { useEffect, useId, useRef, useState } from "react";
import { openExternal } from "../core/externalLink";
import { RestartDeclinedError } from "../core/restartConfirm";
import { useToast } from "../ui/ToastProvider";
import {
  BRAND_BUTTON_CLASS,
  cx,
  SECONDARY_BUTTON_CLASS,
  TEXT_BUTTON_CLASS,
} from "../ui/styleClasses";
import { ManagedError, managedApi } from "./managedApi";
import type { ManagedAgent, ManagedOverview } from "./managedRecords";
import { SettingsSection } from "./SettingsSection";
import { GITHUB_MARK } from "./sectionIcons";

type Act = (operation: () => Promise<unknown>, successText?: string) => Promise<boolean>;

export const REPO_SEARCH_FROM = 8;

export interface GithubConnectSectionProps {
  agent: ManagedAgent;
  name: string;
  overview: ManagedOverview;
  /** The member may manage managed agents. */
  canManage: boolean;
  act: Act;
  reload: () => Promise<void>;
}

export function githubStateText(overview: ManagedOverview, canManage: boolean): string {
  if (!canManage) return "Not connected · an owner or admin can connect it";
  if (overview.installations.length > 0) return "Not connected · chat only";
  if (overview.github_configured) return "Not connected · install the app, then pick repos";
  return "Not connected · the ovela GitHub app isn't set up on this server";
}

/** The repositories whose names hold `search`, ignoring case. */
export function filterRepos(repos: readonly string[], search: string): string[] {
  const part = search.trim().toLowerCase();
  return part === "" ? [...repos] : repos.filter((repo) => repo.toLowerCase().includes(part));
}

const samePick = (a: string, b: string) => a.toLowerCase() === b.toLowerCase();

export function GithubConnectSection(props: GithubConnectSectionProps) {
  const { overview, canManage, act } = props;
  const [picking, setPicking] = useState(false);
  const install = () =>
    void act(async () => {
      const url = await managedApi.githubInstallUrl();
      await openExternal(url);
    });
  const hasInstallations = overview.installations.length > 0;
  let action = null;
  if (canManage && !picking) {
    if (hasInstallations) {
      action = (
        <button type="button" className={SECONDARY_BUTTON_CLASS} onClick={() => setPicking(true)}>
          Connect
        </button>
      );
    } else if (overview.github_configured) {
      action = (
        <button type="button" className={SECONDARY_BUTTON_CLASS} onClick={install}>
          Install on GitHub
        </button>
      );
    }
  }
  return (
    <SettingsSection title="GitHub" icon={GITHUB_MARK} action={action ?? undefined}>
      <p className="text-[13px] text-(--text-secondary)">{githubStateText(overview, canManage)}</p>
      {picking && hasInstallations && (
        <RepoPicker {...props} onInstall={install} onClose={() => setPicking(false)} />
      )}
    </SettingsSection>
  );
}

type Repos =
  | { kind: "loading" }
  | { kind: "failed"; message: string; reconnect: boolean }
  | { kind: "ok"; repos: string[] };

interface RepoPickerProps extends GithubConnectSectionProps {
  onInstall: () => void;
  onClose: () => void;
}

function RepoPicker({ agent, name, overview, reload, onInstall, onClose }: RepoPickerProps) {
  const { showToast } = useToast();
  const installations = overview.installations;
  const [installationId, setInstallationId] = useState(installations[0]!.installation_id);
  const [repos, setRepos] = useState<Repos>({ kind: "loading" });
  const [picked, setPicked] = useState<string[]>([]);
  const [search, setSearch] = useState("");
  const [connecting, setConnecting] = useState(false);
  const [failure, setFailure] = useState<{ message: string; reconnect: boolean } | null>(null);
  const request = useRef(0);
  const accountId = useId();
  const searchId = useId();

  useEffect(() => {
    const mine = ++request.current;
    setRepos({ kind: "loading" });
    setPicked([]);
    setSearch("");
    managedApi.installationRepos(installationId).then(
      (list) => {
        if (mine === request.current) setRepos({ kind: "ok", repos: list });
      },
      (error: unknown) => {
        if (mine !== request.current) return;
        setRepos({
          kind: "failed",
          message:
            error instanceof Error && error.message ? error.message : "Couldn’t load the repos",
          reconnect: error instanceof ManagedError && error.reconnect,
        });
      },
    );
    return () => {
      request.current += 1;
    };
  }, [installationId]);

  const toggle = (repo: string) =>
    setPicked((old) =>
      old.some((p) => samePick(p, repo)) ? old.filter((p) => !samePick(p, repo)) : [...old, repo],
    );

  const connect = async () => {
    if (picked.length === 0 || connecting) return;
    const mine = request.current;
    setConnecting(true);
    setFailure(null);
    try {
      await managedApi.connectGithub(agent.agent_id, {
        installation_id: installationId,
        repos: picked,
      });
    } catch (error) {
      if (mine !== request.current) return;
      setConnecting(false);
      if (error instanceof RestartDeclinedError) {
        showToast(error.message, "info");
        return;
      }
      const reconnect = error instanceof ManagedError && error.reconnect;
      setFailure({
        message:
          error instanceof Error && error.message ? error.message : "Couldn’t connect GitHub",
        reconnect,
      });
      if (error instanceof ManagedError && error.status === 409 && !reconnect) void reload();
      return;
    }
    const count = picked.length;
    showToast(
      `${name} works in ${count} ${count === 1 ? "repo" : "repos"} from its next task.`,
      "success",
    );
    setConnecting(false);
    onClose();
    void reload();
  };

  const single = installations.length === 1 ? installations[0]!.account_login : null;
  const all = repos.kind === "ok" ? repos.repos : [];
  const shown = filterRepos(all, search);
  const reconnectButton = (
    <button type="button" className={TEXT_BUTTON_CLASS} onClick={onInstall}>
      Connect GitHub again
    </button>
  );
  return (
    <div className="mt-3 flex flex-col gap-3" data-repo-picker="">
      {installations.length > 1 && (
        <div>
          <label htmlFor={accountId} className="text-[13px] font-medium text-ink">
            GitHub account
          </label>
          <select
            id={accountId}
            className="mt-1 h-9 w-full rounded-lg border border-line bg-surface px-2.5 text-[13px]"
            value={installationId}
            onChange={(e) => setInstallationId(Number(e.target.value))}
          >
            {installations.map((i) => (
              <option key={i.installation_id} value={i.installation_id}>
                {i.account_login}
              </option>
            ))}
          </select>
        </div>
      )}
      <div className="flex items-baseline justify-between gap-2">
        <h4 className="text-[13px] font-semibold text-ink">
          Repos {name} works in{single ? ` · ${single}` : ""}
        </h4>
        {repos.kind === "ok" && (
          <span className="text-xs text-(--text-secondary)">{picked.length} picked</span>
        )}
      </div>
      {repos.kind === "loading" && (
        <p className="text-[13px] text-(--text-secondary)">Loading repos…</p>
      )}
      {repos.kind === "failed" && (
        <div className="flex flex-wrap items-center gap-2 text-[13px] text-bad">
          <span>{repos.message}</span>
          {repos.reconnect && reconnectButton}
        </div>
      )}
      {repos.kind === "ok" && (
        <>
          {all.length > REPO_SEARCH_FROM && (
            <input
              id={searchId}
              type="search"
              aria-label="Search repos"
              placeholder="Search repos"
              className="h-9 w-full rounded-lg border border-line bg-surface px-2.5 text-[13px]"
              value={search}
              onChange={(e) => setSearch(e.target.value)}
            />
          )}
          {shown.length === 0 ? (
            <p className="text-[13px] text-(--text-secondary)">
              {all.length > 0
                ? "No repo matches."
                : "This account shares no repos with the ovela app. Share some in its settings on GitHub, then connect GitHub again."}
            </p>
          ) : (
            <ul className="max-h-[180px] overflow-y-auto rounded-lg border border-line">
              {shown.map((repo) => (
                <li key={repo}>
                  <label className="flex items-center gap-2 px-2.5 py-1.5 text-[13px] text-ink hover:bg-(--bg-hover)">
                    <input
                      type="checkbox"
                      checked={picked.some((p) => samePick(p, repo))}
                      onChange={() => toggle(repo)}
                    />
                    <span className="truncate">{repo}</span>
                  </label>
                </li>
              ))}
            </ul>
          )}
        </>
      )}
      {failure && (
        <div className="flex flex-wrap items-center gap-2 text-[13px] text-bad">
          <span>{failure.message}</span>
          {failure.reconnect && reconnectButton}
        </div>
      )}
      <div className={cx("flex justify-end gap-2")}>
        <button type="button" className={TEXT_BUTTON_CLASS} onClick={onClose}>
          Cancel
        </button>
        <button
          type="button"
          className={BRAND_BUTTON_CLASS}
          disabled={picked.length === 0 || connecting}
          onClick={() => void connect()}
        >
          {connecting ? "Connecting…" : "Connect"}
        </button>
      </div>
    </div>
  );
}
