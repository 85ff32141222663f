// The three-step dialog that creates a managed agent: its name and budget per
// task, its GitHub access (the GitHub App's installation or a personal access
// token) with the repositories it works in, and a review. The typed token
// lives only in this dialog's state and is forgotten on every close.

import { Fragment, useEffect, useId, useRef, useState, type ReactNode } from "react";
import { openExternal } from "../core/externalLink";
import { Dialog } from "../ui/Dialog";
import { Icon } from "../ui/Icon";
import {
  BRAND_BUTTON_CLASS,
  cx,
  FIELD_LABEL_CLASS,
  INPUT_CLASS,
  SECONDARY_BUTTON_CLASS,
  TEXT_BUTTON_CLASS,
} from "../ui/styleClasses";
import { BrandIcon } from "./BrandIcon";
import { managedApi } from "./managedApi";
import type { ManagedOverview } from "./managedRecords";
import {
  CLASSIC_PREFIX,
  FINE_GRAINED_PREFIX,
  GITHUB_CLASSIC_TOKEN_PAGE,
  GITHUB_FINE_GRAINED_TOKEN_PAGE,
  isClassicGithubToken,
  isGithubTokenFormat,
  tokenExpiryText,
} from "./managedRules";
import { budgetInput } from "./spendRules";
import type { ManagedState } from "./useManaged";
import {
  isAccessStepValid,
  isNameStepValid,
  isStepValid,
  pickCounter,
  pickLimit,
  reviewLines,
  SEARCH_FROM,
  searchRepos,
  submitLabel,
  togglePick,
  wizardStart,
  type WizardAccess,
  type WizardState,
} from "./wizardRules";

export interface NewManagedAgentWizardProps {
  data: ManagedOverview;
  act: ManagedState["act"];
  /** Called with true when an agent was created, else false. */
  onClose: (created: boolean) => void;
  initialVia?: WizardAccess;
}

type TokenKind = "fine" | "classic";

const STEPS = ["Name", "GitHub access", "Review"] as const;

const TOKEN_GUIDES: Record<TokenKind, { page: string; steps: ReactNode[]; note: string }> = {
  fine: {
    page: GITHUB_FINE_GRAINED_TOKEN_PAGE,
    steps: [
      <>
        Resource owner: <b>the org</b> that owns the repos
      </>,
      <>
        Repository access: <b>Only select repositories</b>
      </>,
      <>
        Read and write: <b>Contents</b>, <b>Pull requests</b>, <b>Issues</b>
      </>,
      <>
        Read-only: <b>Actions</b>, <b>Commit statuses</b>. Leave the rest off
      </>,
    ],
    note: "If your org approves tokens, an owner has to approve this one first.",
  },
  classic: {
    page: GITHUB_CLASSIC_TOKEN_PAGE,
    steps: [
      <>
        Tick only <b>repo</b>. Leave <b>workflow</b> off: ovela refuses it
      </>,
      <>Pick an expiry, for example 90 days</>,
      <>
        If the org uses SSO: <b>Configure SSO → Authorize</b> after creating it
      </>,
    ],
    note: "For outside collaborators: fine-grained tokens can’t reach an org’s private repos for them.",
  },
};

interface RepoLoad {
  installationId: number;
  repos: string[] | null;
  error: string | null;
}

export function NewManagedAgentWizard({
  data,
  act,
  onClose,
  initialVia,
}: NewManagedAgentWizardProps) {
  const [state, setState] = useState<WizardState>(() =>
    wizardStart(data.installations, initialVia),
  );
  const [kind, setKind] = useState<TokenKind>("fine");
  const [search, setSearch] = useState("");
  const [load, setLoad] = useState<RepoLoad | null>(null);
  const [checkError, setCheckError] = useState<string | null>(null);
  const [checking, setChecking] = useState(false);
  const [creating, setCreating] = useState(false);
  const formId = useId();
  // Which check and which repository load are current; older answers are dropped.
  const checkGen = useRef(0);
  const open = useRef(true);

  useEffect(() => {
    open.current = true;
    return () => {
      open.current = false;
    };
  }, []);

  const patch = (change: Partial<WizardState>) => setState((s) => ({ ...s, ...change }));

  // Repositories of the chosen installation, once per installation unless the last load failed.
  const wantRepos = state.step === 2 && state.access === "app" && state.installationId !== 0;
  useEffect(() => {
    if (!wantRepos) return;
    const id = state.installationId;
    if (load && load.installationId === id && load.repos !== null) return;
    let current = true;
    setLoad({ installationId: id, repos: null, error: null });
    managedApi.installationRepos(id).then(
      (repos) => {
        if (current) setLoad({ installationId: id, repos, error: null });
      },
      (error: unknown) => {
        if (!current) return;
        const message = error instanceof Error ? error.message : "Couldn’t load the repos";
        setLoad({ installationId: id, repos: null, error: message || "Couldn’t load the repos" });
      },
    );
    return () => {
      current = false;
      // A load cut short is made again next time.
      setLoad((l) => (l && l.installationId === id && l.repos === null && !l.error ? null : l));
    };
    // The load itself is not a reason to load again.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [wantRepos, state.installationId]);

  const close = (created: boolean) => {
    checkGen.current += 1;
    setState((s) => ({ ...s, token: "", check: null }));
    onClose(created);
  };

  const chooseAccess = (access: WizardAccess, installationId = state.installationId) => {
    setSearch("");
    patch({ access, installationId, picks: [] });
  };

  const typeToken = (token: string) => {
    checkGen.current += 1;
    setChecking(false);
    setCheckError(null);
    patch({ token, check: null, picks: [] });
  };

  const runCheck = async () => {
    if (checking || !isGithubTokenFormat(state.token)) return;
    const gen = ++checkGen.current;
    setChecking(true);
    setCheckError(null);
    try {
      const check = await managedApi.checkToken(state.token.trim());
      if (gen !== checkGen.current || !open.current) return;
      patch({ check, picks: [] });
    } catch (error) {
      if (gen !== checkGen.current || !open.current) return;
      setCheckError((error instanceof Error && error.message) || "Couldn’t check the token");
    } finally {
      if (gen === checkGen.current && open.current) setChecking(false);
    }
  };

  const create = async () => {
    if (creating || !isNameStepValid(state) || !isAccessStepValid(state)) return;
    const name = state.name.trim();
    const base = { name, max_run_cost_usd: budgetInput(state.budget) ?? 0, repos: state.picks };
    const body =
      state.access === "app"
        ? { ...base, installation_id: state.installationId }
        : { ...base, github_token: state.token.trim() };
    setCreating(true);
    const ok = await act(
      () => managedApi.createAgent(body),
      `${name} is ready. Mention it in a channel to give it work.`,
    );
    if (!open.current) return;
    setCreating(false);
    if (ok) close(true);
  };

  const submit = () => {
    if (!isStepValid(state) || creating) return;
    if (state.step === 3) void create();
    else patch({ step: (state.step + 1) as 2 | 3 });
  };

  const account =
    data.installations.find((i) => i.installation_id === state.installationId)?.account_login ??
    null;

  const footer = (
    <>
      {state.step === 1 ? (
        <button type="button" className={TEXT_BUTTON_CLASS} onClick={() => close(false)}>
          Cancel
        </button>
      ) : (
        <button
          type="button"
          className={TEXT_BUTTON_CLASS}
          disabled={creating}
          onClick={() => patch({ step: (state.step - 1) as 1 | 2 })}
        >
          Back
        </button>
      )}
      <button
        type="submit"
        form={formId}
        className={BRAND_BUTTON_CLASS}
        disabled={creating || !isStepValid(state)}
      >
        {submitLabel(state, creating)}
      </button>
    </>
  );

  return (
    <Dialog
      size="lg"
      title="New managed agent"
      onClose={() => close(false)}
      closeDisabled={creating}
      footer={footer}
    >
      <form
        id={formId}
        data-wizard-step={state.step}
        onSubmit={(e) => {
          e.preventDefault();
          submit();
        }}
      >
        <StepIndicator step={state.step} />
        {state.step === 1 && <NameStep state={state} patch={patch} />}
        {state.step === 2 && (
          <div className="space-y-4">
            <AccessChoice data={data} access={state.access} onChoose={(a) => chooseAccess(a)} />
            {state.access === "app" ? (
              <AppAccess
                data={data}
                state={state}
                load={load}
                account={account}
                search={search}
                setSearch={setSearch}
                onInstallation={(id) => chooseAccess("app", id)}
                onPicks={(picks) => patch({ picks })}
              />
            ) : (
              <TokenAccess
                state={state}
                kind={kind}
                setKind={setKind}
                checking={checking}
                checkError={checkError}
                search={search}
                setSearch={setSearch}
                onToken={typeToken}
                onCheck={() => void runCheck()}
                onPicks={(picks) => patch({ picks })}
              />
            )}
          </div>
        )}
        {state.step === 3 && <Review state={state} account={account} />}
      </form>
    </Dialog>
  );
}

function StepIndicator({ step }: { step: number }) {
  return (
    <ol aria-label="Steps" className="mb-5 flex items-center gap-2 text-xs">
      {STEPS.map((label, i) => {
        const n = i + 1;
        const done = n < step;
        const current = n === step;
        return (
          <Fragment key={label}>
            {i > 0 && <li aria-hidden="true" className="h-px w-6 bg-line" />}
            <li className="flex items-center gap-1.5" aria-current={current ? "step" : undefined}>
              <span
                className={cx(
                  "flex size-[22px] items-center justify-center rounded-full font-semibold",
                  done && "bg-accent-wash text-accent",
                  current && "bg-accent text-on-accent",
                  !done && !current && "bg-surface-2 text-ink-3",
                )}
              >
                {done ? "✓" : n}
              </span>
              <span className={current ? "text-ink" : "text-ink-3"}>{label}</span>
            </li>
          </Fragment>
        );
      })}
    </ol>
  );
}

function NameStep({
  state,
  patch,
}: {
  state: WizardState;
  patch: (change: Partial<WizardState>) => void;
}) {
  return (
    <div className="space-y-4">
      <div>
        <label className={FIELD_LABEL_CLASS} htmlFor="wizard-name">
          Name
        </label>
        <input
          id="wizard-name"
          className={INPUT_CLASS}
          autoFocus
          placeholder="PR Reviewer"
          maxLength={128}
          value={state.name}
          onChange={(e) => patch({ name: e.target.value })}
        />
        <p className="mt-1 text-xs text-ink-3">People mention it by this name in rooms.</p>
      </div>
      <div>
        <label className={FIELD_LABEL_CLASS} htmlFor="wizard-budget">
          Budget per task (USD)
        </label>
        <input
          id="wizard-budget"
          className={INPUT_CLASS}
          type="number"
          min={1}
          step={1}
          value={state.budget}
          onChange={(e) => patch({ budget: e.target.value })}
        />
        <p className="mt-1 text-xs text-ink-3">A task stops when it reaches this.</p>
      </div>
    </div>
  );
}

function ChoiceCard({
  checked,
  disabled,
  onChoose,
  icon,
  title,
  line,
}: {
  checked: boolean;
  disabled?: boolean;
  onChoose: () => void;
  icon: ReactNode;
  title: string;
  line: string;
}) {
  return (
    <label
      className={cx(
        "flex flex-1 cursor-pointer items-start gap-3 rounded-xl border p-3",
        checked ? "border-accent bg-accent-wash" : "border-line",
        disabled && "cursor-not-allowed opacity-60",
      )}
    >
      <input
        type="radio"
        className="sr-only"
        checked={checked}
        disabled={disabled}
        onChange={onChoose}
        aria-label={title}
      />
      <span className="shrink-0">{icon}</span>
      <span>
        <span className="block text-sm font-medium text-ink">{title}</span>
        <span className="block text-xs text-ink-3">{line}</span>
      </span>
    </label>
  );
}

function AccessChoice({
  data,
  access,
  onChoose,
}: {
  data: ManagedOverview;
  access: WizardAccess;
  onChoose: (access: WizardAccess) => void;
}) {
  const none = data.installations.length === 0;
  return (
    <div role="radiogroup" aria-label="GitHub access" className="flex gap-3">
      <ChoiceCard
        checked={access === "app"}
        disabled={none}
        onChoose={() => onChoose("app")}
        icon={<BrandIcon brand="github" size={28} />}
        title="ovela GitHub app"
        line={
          none
            ? "Connect GitHub on the GitHub access tab first."
            : "Recommended. Uses your connected account."
        }
      />
      <ChoiceCard
        checked={access === "token"}
        onChoose={() => onChoose("token")}
        icon={<Icon name="key" size={22} />}
        title="Access token"
        line="Can’t install apps? Paste a token."
      />
    </div>
  );
}

function AppAccess({
  data,
  state,
  load,
  account,
  search,
  setSearch,
  onInstallation,
  onPicks,
}: {
  data: ManagedOverview;
  state: WizardState;
  load: RepoLoad | null;
  account: string | null;
  search: string;
  setSearch: (text: string) => void;
  onInstallation: (id: number) => void;
  onPicks: (picks: string[]) => void;
}) {
  const current = load && load.installationId === state.installationId ? load : null;
  return (
    <div className="space-y-3">
      {data.installations.length > 1 && (
        <div>
          <label className={FIELD_LABEL_CLASS} htmlFor="wizard-installation">
            GitHub account
          </label>
          <select
            id="wizard-installation"
            className={INPUT_CLASS}
            value={state.installationId}
            onChange={(e) => onInstallation(Number(e.target.value))}
          >
            {data.installations.map((i) => (
              <option key={i.installation_id} value={i.installation_id}>
                {i.account_login}
              </option>
            ))}
          </select>
        </div>
      )}
      <p className="text-xs text-ink-3">
        Pick the repos it works in. Only repos your GitHub connection
        {account ? ` on ${account}` : ""} can access are listed.
      </p>
      {current?.error ? (
        <p className="text-xs text-bad">{current.error}</p>
      ) : !current || current.repos === null ? (
        <p className="text-xs text-ink-3">Loading repos…</p>
      ) : current.repos.length === 0 ? (
        <p className="text-xs text-ink-3">
          No repos to pick: the app can’t see any repo your GitHub account can access.
        </p>
      ) : (
        <WizardRepoPicker
          repos={current.repos}
          picks={state.picks}
          max={pickLimit("app")}
          search={search}
          setSearch={setSearch}
          onPicks={onPicks}
        />
      )}
    </div>
  );
}

function TokenAccess({
  state,
  kind,
  setKind,
  checking,
  checkError,
  search,
  setSearch,
  onToken,
  onCheck,
  onPicks,
}: {
  state: WizardState;
  kind: TokenKind;
  setKind: (kind: TokenKind) => void;
  checking: boolean;
  checkError: string | null;
  search: string;
  setSearch: (text: string) => void;
  onToken: (token: string) => void;
  onCheck: () => void;
  onPicks: (picks: string[]) => void;
}) {
  const guide = TOKEN_GUIDES[kind];
  const wellFormed = isGithubTokenFormat(state.token);
  const check = state.check;
  const expiry = check ? tokenExpiryText(check.expires_ms, Date.now()) : null;
  return (
    <div className="space-y-3">
      <div role="radiogroup" aria-label="Token type" className="flex gap-2">
        {(
          [
            ["fine", "Fine-grained (recommended)"],
            ["classic", "Classic · outside collaborator"],
          ] as const
        ).map(([value, label]) => (
          <label
            key={value}
            className={cx(
              "cursor-pointer rounded-full border px-3 py-1 text-xs",
              kind === value ? "border-accent bg-accent-wash text-ink" : "border-line text-ink-2",
            )}
          >
            <input
              type="radio"
              className="sr-only"
              checked={kind === value}
              onChange={() => setKind(value)}
            />
            {label}
          </label>
        ))}
      </div>
      <ol className="list-decimal space-y-1 pl-5 text-xs text-ink-2">
        <li>
          Open GitHub’s new token page{" "}
          <button
            type="button"
            className={TEXT_BUTTON_CLASS}
            onClick={() => void openExternal(guide.page)}
          >
            Open GitHub ↗
          </button>
        </li>
        {guide.steps.map((step, i) => (
          <li key={i}>{step}</li>
        ))}
        <li>Generate it, copy it, and paste it below. GitHub shows it only once</li>
      </ol>
      <p className="text-xs text-ink-3">{guide.note}</p>
      <div className="flex gap-2">
        <input
          type="password"
          className={INPUT_CLASS}
          aria-label="Personal access token"
          autoComplete="off"
          spellCheck={false}
          placeholder={`${kind === "fine" ? FINE_GRAINED_PREFIX : CLASSIC_PREFIX}…`}
          value={state.token}
          onChange={(e) => onToken(e.target.value)}
          onKeyDown={(e) => {
            if (e.key === "Enter") {
              e.preventDefault();
              onCheck();
            }
          }}
        />
        <button
          type="button"
          className={SECONDARY_BUTTON_CLASS}
          disabled={checking || !wellFormed}
          onClick={onCheck}
        >
          {checking ? "Checking…" : "Check token"}
        </button>
      </div>
      {state.token.trim() !== "" && !wellFormed && (
        <p className="text-xs text-bad">
          Personal access tokens start with {FINE_GRAINED_PREFIX} or {CLASSIC_PREFIX}.
        </p>
      )}
      {checkError && <p className="text-xs text-bad">{checkError}</p>}
      {check && expiry && (
        <>
          <p className="text-xs text-good" data-token-check="">
            <Icon name="check" size={12} className="inline align-[-2px]" /> Acts as{" "}
            <b>@{check.login}</b> ·{" "}
            <span className={expiry.warn ? "text-warn" : undefined}>
              {expiry.text.toLowerCase()}
            </span>{" "}
            · sees {check.repos.length} {check.repos.length === 1 ? "repo" : "repos"}
          </p>
          {isClassicGithubToken(state.token) && (
            <p className="text-xs text-warn">
              This token reaches every repo you can. The agent still only works in the ones you
              pick.
            </p>
          )}
          {check.repos.length === 0 ? (
            <p className="text-xs text-ink-3">This token can’t see any repos.</p>
          ) : (
            <WizardRepoPicker
              repos={check.repos}
              picks={state.picks}
              max={pickLimit("token")}
              search={search}
              setSearch={setSearch}
              onPicks={onPicks}
            />
          )}
        </>
      )}
    </div>
  );
}

function WizardRepoPicker({
  repos,
  picks,
  max,
  search,
  setSearch,
  onPicks,
}: {
  repos: string[];
  picks: string[];
  max: number | null;
  search: string;
  setSearch: (text: string) => void;
  onPicks: (picks: string[]) => void;
}) {
  const shown = searchRepos(repos, search);
  const full = max !== null && picks.length >= max;
  return (
    <div data-repo-picker="">
      <div className="mb-2 flex items-center justify-between text-xs">
        <span className="font-medium text-ink-2">Repos it works in</span>
        <span className="text-ink-3">{pickCounter(picks.length, max)}</span>
      </div>
      {picks.length > 0 && (
        <div className="mb-2 flex flex-wrap gap-1.5">
          {picks.map((repo) => (
            <button
              key={repo}
              type="button"
              aria-label={`Remove ${repo}`}
              className="rounded-full bg-surface-2 px-2 py-0.5 font-mono text-xs text-ink-2"
              onClick={() => onPicks(togglePick(picks, repo, max))}
            >
              {repo} ✕
            </button>
          ))}
        </div>
      )}
      {repos.length > SEARCH_FROM && (
        <input
          className={cx(INPUT_CLASS, "mb-2")}
          aria-label="Search repos"
          placeholder="Search repos"
          value={search}
          onChange={(e) => setSearch(e.target.value)}
        />
      )}
      <div className="max-h-[180px] overflow-y-auto rounded-lg border border-line p-2">
        {shown.length === 0 ? (
          <p className="text-xs text-ink-3">No repo matches.</p>
        ) : (
          shown.map((repo) => {
            const picked = picks.includes(repo);
            return (
              <label key={repo} className="flex items-center gap-2 py-0.5 font-mono text-xs">
                <input
                  type="checkbox"
                  checked={picked}
                  disabled={!picked && full}
                  onChange={() => onPicks(togglePick(picks, repo, max))}
                />
                {repo}
              </label>
            );
          })
        )}
      </div>
    </div>
  );
}

function Review({ state, account }: { state: WizardState; account: string | null }) {
  return (
    <div>
      <dl className="space-y-2 text-sm">
        {reviewLines(state, account).map((line) => (
          <div key={line.label} className="flex gap-3">
            <dt className="w-20 shrink-0 text-ink-3">{line.label}</dt>
            <dd className="min-w-0 [overflow-wrap:anywhere] text-ink">{line.value}</dd>
          </div>
        ))}
      </dl>
      <ul className="mt-4 space-y-1 text-xs text-ink-2">
        {[
          "Pushes only to its own branches",
          "Opens pull requests for you to review",
          "Never merges, changes settings, or sees secrets",
        ].map((text) => (
          <li key={text} className="flex items-center gap-1.5">
            <Icon name="check" size={12} /> {text}
          </li>
        ))}
      </ul>
    </div>
  );
}
