// The repositories one managed agent works in, changed by managers: an agent
// through the GitHub App picks among its installation's repositories, an
// agent on a personal access token also takes names typed by hand.

import { useEffect, useRef, useState } from "react";
import {
  BRAND_BUTTON_CLASS,
  cx,
  INPUT_CLASS,
  SECONDARY_BUTTON_CLASS,
  TEXT_BUTTON_CLASS,
} from "../ui/styleClasses";
import { managedApi } from "./managedApi";
import type { ManagedAgent } from "./managedRecords";
import {
  addRepo,
  canAddRepo,
  canSaveRepos,
  hasRepo,
  pickerList,
  repoLimit,
  toggleRepo,
} from "./repoPickerRules";
import type { ManagedState } from "./useManaged";
import { pickCounter, SEARCH_FROM, searchRepos } from "./wizardRules";

export interface RepoPickerProps {
  agent: ManagedAgent;
  canManage: boolean;
  act: ManagedState["act"];
}

interface Editing {
  picks: string[];
  start: string[];
  loaded: string[] | null;
  loading: boolean;
  error: string | null;
}

export function RepoPicker({ agent, canManage, act }: RepoPickerProps) {
  const onToken = agent.github_auth === "token";
  const max = repoLimit(onToken);
  const [editing, setEditing] = useState<Editing | null>(null);
  const [search, setSearch] = useState("");
  const [typed, setTyped] = useState("");
  const [saving, setSaving] = useState(false);
  const gen = useRef(0);

  useEffect(
    () => () => {
      gen.current += 1;
    },
    [],
  );

  const open = () => {
    const current = ++gen.current;
    setSearch("");
    setTyped("");
    const base = { picks: [...agent.repos], start: [...agent.repos], loaded: null };
    if (onToken) {
      setEditing({ ...base, loading: false, error: null });
      return;
    }
    const installation = agent.github_installation_id;
    if (installation === null) {
      setEditing({
        ...base,
        loading: false,
        error: "Connect GitHub again to change this agent’s repos.",
      });
      return;
    }
    setEditing({ ...base, loading: true, error: null });
    managedApi.installationRepos(installation).then(
      (repos) => {
        if (gen.current === current) {
          setEditing((e) => e && { ...e, loaded: repos, loading: false });
        }
      },
      (error: unknown) => {
        if (gen.current !== current) return;
        const message = (error instanceof Error && error.message) || "Couldn’t load the repos";
        setEditing((e) => e && { ...e, loading: false, error: message });
      },
    );
  };

  const close = () => {
    gen.current += 1;
    setEditing(null);
  };

  const save = async (picks: string[]) => {
    setSaving(true);
    const n = picks.length;
    const ok = await act(
      () => managedApi.updateAgent(agent.agent_id, { repos: picks }),
      `${agent.name} works in ${n} ${n === 1 ? "repo" : "repos"} from its next task.`,
    );
    setSaving(false);
    if (ok) close();
  };

  if (!editing) {
    return (
      <div
        className="flex items-center justify-between gap-3 text-xs"
        data-repo-picker={agent.name}
      >
        <span className="min-w-0 font-mono [overflow-wrap:anywhere] text-ink-2">
          {agent.repos.length > 0 ? agent.repos.join(", ") : "Every repo the app reaches"}
        </span>
        {canManage && (
          <button type="button" className={TEXT_BUTTON_CLASS} onClick={open}>
            Change repos
          </button>
        )}
      </div>
    );
  }

  const { picks } = editing;
  const list = pickerList(onToken ? null : editing.loaded, picks);
  const shown = searchRepos(list, search);
  const full = max !== null && picks.length >= max;
  const setPicks = (next: string[]) => setEditing((e) => e && { ...e, picks: next });
  const add = () => {
    if (!canAddRepo(picks, typed, max)) return;
    setPicks(addRepo(picks, typed, max));
    setTyped("");
  };

  return (
    <div className="space-y-2 text-xs" data-repo-picker={agent.name}>
      <div className="flex items-center justify-between">
        <span className="font-medium text-ink-2">Repos {agent.name} works in</span>
        <span className="text-ink-3">{pickCounter(picks.length, max)}</span>
      </div>
      {editing.error ? (
        <p className="text-bad">{editing.error}</p>
      ) : editing.loading ? (
        <p className="text-ink-3">Loading repos…</p>
      ) : (
        <>
          {list.length > SEARCH_FROM && (
            <input
              className={INPUT_CLASS}
              aria-label="Search repos"
              placeholder="Search repos"
              value={search}
              onChange={(e) => setSearch(e.target.value)}
            />
          )}
          <div className="max-h-[180px] overflow-y-auto rounded-lg border border-line p-2">
            {shown.length === 0 ? (
              <p className="text-ink-3">No repo matches.</p>
            ) : (
              shown.map((repo) => {
                const picked = hasRepo(picks, repo);
                return (
                  <label key={repo} className="flex items-center gap-2 py-0.5 font-mono">
                    <input
                      type="checkbox"
                      checked={picked}
                      disabled={!picked && full}
                      onChange={() => setPicks(toggleRepo(picks, repo, max))}
                    />
                    {repo}
                  </label>
                );
              })
            )}
          </div>
          {onToken && (
            <>
              <div className="flex gap-2">
                <input
                  className={INPUT_CLASS}
                  aria-label="Add a repo"
                  placeholder="owner/repo"
                  value={typed}
                  onChange={(e) => setTyped(e.target.value)}
                  onKeyDown={(e) => {
                    if (e.key === "Enter") {
                      e.preventDefault();
                      add();
                    }
                  }}
                />
                <button
                  type="button"
                  className={SECONDARY_BUTTON_CLASS}
                  disabled={!canAddRepo(picks, typed, max)}
                  onClick={add}
                >
                  Add
                </button>
              </div>
              <p className="text-ink-3">GitHub checks the token reaches it when you save.</p>
            </>
          )}
        </>
      )}
      {picks.length === 0 && <p className="text-bad">Pick at least one repo.</p>}
      <div className={cx("flex gap-2")}>
        <button
          type="button"
          className={BRAND_BUTTON_CLASS}
          disabled={!canSaveRepos(picks, editing.start, saving)}
          onClick={() => void save(picks)}
        >
          {saving ? "Saving…" : "Save repos"}
        </button>
        <button type="button" className={TEXT_BUTTON_CLASS} onClick={close}>
          Cancel
        </button>
      </div>
    </div>
  );
}
