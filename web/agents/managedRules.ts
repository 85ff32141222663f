// The rules that the managed-agent screens share: model names and choices,
// run state, cost and budget use, API-key and GitHub-token checks, the
// connector presets and the connector body, the early-access form, domains
// for internet access, and why a managed agent cannot be created right now.
// Plain functions over plain values; typed keys and tokens are never logged.

import type {
  EarlyAccessSignup,
  ManagedOverview,
  ManagedRun,
  ModelCatalog,
} from "./managedRecords";

// --- models ---------------------------------------------------------------------

const CLAUDE_ID = /^claude-(opus|sonnet|haiku)-(\d+)(?:-(\d+))?$/;
const KIMI_ID = /^kimi-k(\d+)(?:-(\d+))?$/;
const TARVO_ID = /^tarvo-(\d+)(?:-(\d+))?$/;

const versionText = (major: string, minor: string | undefined) =>
  minor === undefined ? major : `${major}.${minor}`;

/** How a model id reads on screen: claude-opus-4-6 reads "Opus 4.6", kimi-k3-1 "Kimi K3.1". */
export function modelDisplayName(id: string): string {
  const claude = CLAUDE_ID.exec(id);
  if (claude) {
    const family = claude[1]!;
    return `${family.charAt(0).toUpperCase()}${family.slice(1)} ${versionText(claude[2]!, claude[3])}`;
  }
  const kimi = KIMI_ID.exec(id);
  if (kimi) return `Kimi K${versionText(kimi[1]!, kimi[2])}`;
  if (id.startsWith("glm-")) return id.toUpperCase();
  const tarvo = TARVO_ID.exec(id);
  if (tarvo) return `Tarvo ${versionText(tarvo[1]!, tarvo[2])}`;
  return id;
}

/** The model a run used, with the simple model first when the run moved up to the complex one. */
export function runModelLabel(
  run: ManagedRun,
  catalog: ModelCatalog | null | undefined,
): string | null {
  if (!run.model) return null;
  const simple = catalog?.routing?.simple;
  if (run.escalated && simple !== undefined && simple !== run.model) {
    return `${modelDisplayName(simple)} → ${modelDisplayName(run.model)}`;
  }
  return modelDisplayName(run.model);
}

const CONTROL_CHARACTER = /[\u0000-\u001f\u007f]/;

/** A typed model id: empty, or at most 100 characters, not starting with "-", no control characters. */
export function isValidModelOverride(text: string): boolean {
  const value = text.trim();
  if (value === "") return true;
  return value.length <= 100 && !value.startsWith("-") && !CONTROL_CHARACTER.test(value);
}

export const PREFERRED_DEFAULT_MODEL = "kimi-k3-1";

export function preferredDefaultModel(catalog: ModelCatalog | null | undefined): string | null {
  return catalog?.models.includes(PREFERRED_DEFAULT_MODEL) ? PREFERRED_DEFAULT_MODEL : null;
}

/** "auto", the routing's models, every offered model, each once; the current value last when missing. */
export function modelChoices(
  catalog: ModelCatalog | null | undefined,
  current?: string | null,
): string[] {
  const choices = ["auto"];
  const add = (id: string) => {
    if (!choices.includes(id)) choices.push(id);
  };
  if (catalog?.routing) {
    add(catalog.routing.simple);
    add(catalog.routing.complex);
  }
  for (const id of catalog?.models ?? []) add(id);
  if (current && current !== "auto") add(current);
  return choices;
}

// --- runs and money -------------------------------------------------------------

/** "$" and the amount with two decimals. */
export function formatUsd(amount: number): string {
  return `$${amount.toFixed(2)}`;
}

export function runCostUsd(run: Pick<ManagedRun, "cost_micros">): number {
  return run.cost_micros / 1_000_000;
}

export function isLiveRunState(state: string): boolean {
  return state === "starting" || state === "running" || state === "stopping";
}

export type BadgeTone = "info" | "warning" | "danger" | "success";

export interface RunBadge {
  label: string;
  tone: BadgeTone;
}

export function runBadge(run: Pick<ManagedRun, "state" | "end_reason">): RunBadge {
  switch (run.state) {
    case "starting":
      return { label: "Starting", tone: "info" };
    case "running":
      return { label: "Working", tone: "info" };
    case "stopping":
      return { label: "Stopping", tone: "warning" };
    case "failed":
      return { label: "Failed", tone: "danger" };
    default:
      return run.end_reason?.includes("budget")
        ? { label: "Hit budget", tone: "warning" }
        : { label: "Done", tone: "success" };
  }
}

/** How much of the budget is spent, as a whole percentage of at most 100; null without a budget. */
export function budgetPercent(spent: number, budget: number | null): number | null {
  if (budget === null || !(budget > 0)) return null;
  return Math.min(100, Math.round((spent / budget) * 100));
}

// --- API keys -----------------------------------------------------------------------

export const DEFAULT_LLM_BASE_URL = "https://api.anthropic.com";

/**
 * A typed gateway address in its normal form without trailing slashes;
 * undefined for an empty text (the default), null when it is not a plain
 * "https:" address or ends in "/v1".
 */
export function normalizeLlmBaseUrl(text: string): string | null | undefined {
  const value = text.trim();
  if (value === "") return undefined;
  let url: URL;
  try {
    url = new URL(value);
  } catch {
    return null;
  }
  if (url.protocol !== "https:" || url.hostname === "") return null;
  if (url.username !== "" || url.password !== "" || url.search !== "" || url.hash !== "") {
    return null;
  }
  if (value.includes("?") || value.includes("#")) return null;
  const normal = url.href.replace(/\/+$/, "");
  return normal.endsWith("/v1") ? null : normal;
}

export function isCustomLlmBaseUrl(baseUrl: string | null | undefined): boolean {
  return !!baseUrl && baseUrl !== DEFAULT_LLM_BASE_URL;
}

const ANTHROPIC_KEY = /^sk-ant-[A-Za-z0-9_-]{20,200}$/;
const GATEWAY_KEY = /^[\x21-\x7e]{8,512}$/;

export function isAnthropicKeyFormat(key: string): boolean {
  return ANTHROPIC_KEY.test(key.trim());
}

/** A key for the default origin must look like an Anthropic key; a gateway takes any plain token. */
export function isValidLlmKey(key: string, baseUrl: string | null | undefined): boolean {
  return isCustomLlmBaseUrl(baseUrl) ? GATEWAY_KEY.test(key.trim()) : isAnthropicKeyFormat(key);
}

export function isValidLlmKeyLabel(label: string): boolean {
  return /^[a-z0-9_-]{1,64}$/.test(label);
}

// --- GitHub tokens ----------------------------------------------------------------

/** Repositories an agent may work in through a personal access token. */
export const MAX_TOKEN_REPOS = 25;
export const GITHUB_FINE_GRAINED_TOKEN_PAGE =
  "https://github.com/settings/personal-access-tokens/new";
export const GITHUB_CLASSIC_TOKEN_PAGE =
  "https://github.com/settings/tokens/new?scopes=repo&description=ovela%20agent";

export const FINE_GRAINED_PREFIX = "github_pat_";
export const CLASSIC_PREFIX = "ghp_";

export function isGithubTokenFormat(text: string): boolean {
  const value = text.trim();
  const prefix = [FINE_GRAINED_PREFIX, CLASSIC_PREFIX].find((p) => value.startsWith(p));
  return prefix !== undefined && value.length > prefix.length && /^[A-Za-z0-9_-]+$/.test(value);
}

export function isClassicGithubToken(text: string): boolean {
  return text.trim().startsWith(CLASSIC_PREFIX);
}

export interface ExpiryText {
  text: string;
  warn: boolean;
}

const DAY_MS = 86_400_000;

/** What a token's expiry reads as; it warns from 14 whole days left. */
export function tokenExpiryText(expiresMs: number | null, now: number): ExpiryText {
  if (expiresMs === null) return { text: "No expiry", warn: false };
  if (expiresMs <= now) return { text: "Expired", warn: true };
  const days = Math.floor((expiresMs - now) / DAY_MS);
  const text =
    days === 0 ? "Expires today" : days === 1 ? "Expires tomorrow" : `Expires in ${days} days`;
  return { text, warn: days <= 14 };
}

// --- connectors ---------------------------------------------------------------------

export type ConnectorAuth = "none" | "bearer" | "header" | "basic";
export type DatabaseKind = "postgres" | "mysql";

export interface ConnectorPreset {
  id: string;
  label: string;
  /** Empty when the member types the address. */
  url: string;
  urlPlaceholder?: string;
  auth: ConnectorAuth;
  header?: string;
  readOnly: boolean;
  keyHint: string;
  note?: string;
  kind?: DatabaseKind;
}

const DATABASE_HINT = "The user goes in the URL; the password goes in the field below.";

export const CONNECTOR_PRESETS: readonly ConnectorPreset[] = [
  {
    id: "sentry",
    label: "Sentry",
    url: "https://sentry.io/api/0",
    auth: "bearer",
    readOnly: true,
    keyHint: "An auth token from Settings → Developer Settings, with read scopes only.",
  },
  {
    id: "jira",
    label: "Jira",
    url: "",
    urlPlaceholder: "https://your-site.atlassian.net/rest/api/3",
    auth: "basic",
    readOnly: true,
    keyHint:
      "An API token made at id.atlassian.com under Security, with the email you sign in with as the username.",
  },
  {
    id: "linear",
    label: "Linear",
    url: "https://api.linear.app",
    auth: "header",
    header: "Authorization",
    readOnly: false,
    keyHint: "A personal API key from Settings → Security & access.",
    note: "Linear's API takes POST even to read, so read-only would block it. Use a key with only the access agents need.",
  },
  {
    id: "notion",
    label: "Notion",
    url: "https://api.notion.com/v1",
    auth: "bearer",
    readOnly: true,
    keyHint:
      "An internal integration secret. Share the pages agents may read with the integration.",
    note: "Read-only allows reading pages and blocks, but not search or database queries, which use POST.",
  },
  {
    id: "slack",
    label: "Slack",
    url: "https://slack.com/api",
    auth: "bearer",
    readOnly: true,
    keyHint: "The bot token of your Slack app (it starts with xoxb-), with read scopes only.",
  },
  {
    id: "postgres",
    label: "PostgreSQL",
    url: "",
    urlPlaceholder: "postgres://user@host:5432/database",
    auth: "none",
    readOnly: true,
    keyHint: DATABASE_HINT,
    kind: "postgres",
  },
  {
    id: "mysql",
    label: "MySQL",
    url: "",
    urlPlaceholder: "mysql://user@host:3306/database",
    auth: "none",
    readOnly: true,
    keyHint: DATABASE_HINT,
    kind: "mysql",
  },
];

/** A lowercase letter, then up to 30 lowercase letters, digits or dashes, then no dash at the end. */
export function isValidConnectorName(name: string): boolean {
  return /^[a-z](?:[a-z0-9-]{0,30}[a-z0-9])?$/.test(name);
}

export interface ConnectorForm {
  name: string;
  url: string;
  auth: ConnectorAuth;
  header: string;
  username: string;
  secret: string;
  readOnly: boolean;
  kind?: DatabaseKind | null;
}

export interface ConnectorBody {
  upstream_url: string;
  read_only: boolean;
  secret: string;
  auth_header: string;
  auth_prefix: string;
  kind?: DatabaseKind;
}

export type ConnectorBuild = { error: string } | { name: string; body: ConnectorBody };

const DATABASE_SCHEMES: Record<DatabaseKind, readonly string[]> = {
  postgres: ["postgres://", "postgresql://"],
  mysql: ["mysql://", "mariadb://"],
};

const MISSING_SECRET = "Enter the API key or token";

/** Base64 of the UTF-8 bytes of a text. */
function base64Utf8(text: string): string {
  let binary = "";
  for (const byte of new TextEncoder().encode(text)) binary += String.fromCharCode(byte);
  return btoa(binary);
}

/** The address check; an error text, or null when it passes. */
function urlProblem(url: string, form: ConnectorForm): string | null {
  const kind = form.kind;
  if (!kind) return url.startsWith("https://") ? null : "The URL must start with https://";
  if (!DATABASE_SCHEMES[kind].some((scheme) => url.startsWith(scheme))) {
    return `The connection string must start with ${kind}://`;
  }
  let parsed: URL;
  try {
    parsed = new URL(url);
  } catch {
    return "The connection string is not a valid URL";
  }
  if (parsed.password !== "") return "Put the password in the field below, not in the URL";
  if (form.secret.trim() === "") return "Enter the database password";
  return null;
}

/** Checks a connector form in order; the first failure is the answer, else the name and body to save. */
export function buildConnectorBody(form: ConnectorForm): ConnectorBuild {
  const name = form.name.trim();
  if (!isValidConnectorName(name)) {
    return {
      error:
        "Name: lowercase letters, digits or dashes, starting with a letter and not ending with a dash",
    };
  }
  const url = form.url.trim();
  const problem = urlProblem(url, form);
  if (problem) return { error: problem };
  const body: ConnectorBody = {
    upstream_url: url,
    read_only: form.readOnly,
    secret: "",
    auth_header: "",
    auth_prefix: "",
    ...(form.kind ? { kind: form.kind } : {}),
  };
  const hasSecret = form.secret.trim() !== "";
  switch (form.auth) {
    case "none":
      body.secret = form.secret;
      break;
    case "bearer":
      if (!hasSecret) return { error: MISSING_SECRET };
      body.secret = form.secret;
      body.auth_header = "authorization";
      body.auth_prefix = "Bearer ";
      break;
    case "header": {
      if (!hasSecret) return { error: MISSING_SECRET };
      const header = form.header.trim();
      if (!/^[A-Za-z0-9-]+$/.test(header))
        return { error: "Enter the header name, like X-Api-Key" };
      body.secret = form.secret;
      body.auth_header = header;
      break;
    }
    case "basic": {
      if (!hasSecret) return { error: MISSING_SECRET };
      const username = form.username.trim();
      if (username === "") return { error: "Enter the username or email" };
      body.secret = base64Utf8(`${username}:${form.secret}`);
      body.auth_header = "authorization";
      body.auth_prefix = "Basic ";
      break;
    }
  }
  return { name, body };
}

// --- early access -------------------------------------------------------------------

export const EARLY_ACCESS_TASKS = [
  { id: "bug_fixes", label: "Fix bugs from issues" },
  { id: "pr_review", label: "Review pull requests" },
  { id: "ci_triage", label: "Triage failing CI" },
  { id: "dependency_updates", label: "Update dependencies" },
  { id: "tests", label: "Write tests" },
  { id: "other", label: "Something else" },
] as const;

export const WEEKLY_VOLUMES = ["1-5", "6-20", "21-50", "50+"] as const;

export interface EarlyAccessForm {
  repos: string;
  tasks: string[];
  weeklyVolume: string;
  price: string;
  note: string;
}

export type EarlyAccessCheck = { error: string } | { body: EarlyAccessSignup };

export function checkEarlyAccessForm(form: EarlyAccessForm): EarlyAccessCheck {
  const repos = form.repos.trim();
  if (repos === "") return { error: "Tell us which repos or GitHub org" };
  if (form.tasks.length === 0) return { error: "Pick at least one kind of task" };
  if (form.weeklyVolume === "") return { error: "Pick how many tasks per week" };
  let price = form.price.trim();
  if (price.startsWith("$")) price = price.slice(1);
  if (price !== "" && !/^\d+$/.test(price)) {
    return { error: "Price must be a whole number of dollars" };
  }
  const note = form.note.trim();
  return {
    body: {
      repos,
      tasks: form.tasks,
      weekly_volume: form.weeklyVolume,
      price_usd_month: price === "" ? null : Number(price),
      note: note === "" ? null : note,
    },
  };
}

// --- internet access ------------------------------------------------------------------

export const MAX_EGRESS_DOMAINS = 200;

/** The lower-case host name of a typed address: no scheme, user, port, path or trailing dots. */
export function normalizeDomain(text: string): string {
  let value = text.trim().toLowerCase();
  value = value.replace(/^[a-z][a-z0-9+.-]*:\/\//, "");
  const cut = value.search(/[/?#]/);
  if (cut >= 0) value = value.slice(0, cut);
  value = value.slice(value.lastIndexOf("@") + 1);
  value = value.replace(/:\d+$/, "");
  return value.replace(/\.+$/, "");
}

// --- creating a managed agent ------------------------------------------------------

/** Why the managed option is disabled, or null when a managed agent can be created. */
export function managedUnavailableReason(
  overview: ManagedOverview | null,
  unavailable: boolean,
  loadError: string | null,
): string | null {
  if (unavailable) return "Not available on this server yet";
  if (overview) return overview.can_manage ? null : "Ask an owner or admin to add one";
  if (loadError) return "Couldn't load managed agents";
  return "Loading…";
}
