// The records of the managed-agent area of the app backend, and their
// readers. Each reader takes what the server answered and gives typed data,
// dropping records (or list items) that lack what the screens rely on and
// leaving optional fields out when they are absent or of the wrong kind.

import { isNumber, isObject, isText, type JsonObject } from "../core/jsonValues";

export type RunState = "starting" | "running" | "stopping" | "failed" | "finished";

export interface ManagedAgent {
  agent_id: string;
  name: string;
  /** Repository full names ("owner/name"). */
  repos: string[];
  /** "none", "token", or any other value for access through the GitHub App. */
  github_auth: string;
  github_installation_id: number | null;
  github_token_login: string | null;
  /** Null for a token without expiry. */
  github_token_expires_ms: number | null;
  /** The budget per task, US dollars. */
  max_run_cost_usd: number;
  allow_bot_triggers: boolean;
  browser?: boolean;
  /** "auto" or a model id. */
  model?: string;
  /** The label of the named key it runs on, or null for the service's own access. */
  llm_key_id?: string | null;
  use_space_llm_key?: boolean;
  uses_own_key?: boolean;
}

export interface ManagedRun {
  run_id: string;
  agent_id: string;
  room_id: string;
  state: RunState;
  started_ms: number;
  /** Null while the run is live. */
  ended_ms: number | null;
  repos: string[];
  /** Millionths of a US dollar. */
  cost_micros: number;
  model?: string;
  escalated: boolean;
  route_reason?: string;
  end_reason?: string;
}

export interface ManagedSpend {
  month_start_ms: number;
  spent_usd: number;
  /** Null for no monthly cap. */
  budget_usd: number | null;
}

export interface GithubInstallation {
  installation_id: number;
  account_login: string;
}

export interface LlmKey {
  /** The label; absent on single-key servers. */
  key_id?: string;
  key_hint: string;
  base_url: string;
  set_ms: number;
}

export interface ModelCatalog {
  models: string[];
  default?: string;
  routing?: { simple: string; complex: string };
}

export interface ConnectorSummary {
  name: string;
  upstream_url: string;
  read_only: boolean;
  kind?: string;
}

export interface AutoAgentRecord {
  status: string;
  error?: string;
}

export interface ManagedOverview {
  can_manage: boolean;
  agents: ManagedAgent[];
  runs: ManagedRun[];
  spend: ManagedSpend;
  installations: GithubInstallation[];
  github_configured: boolean;
  llm_keys?: LlmKey[];
  llm_key?: LlmKey;
  models?: ModelCatalog;
  connectors?: ConnectorSummary[];
  auto_agent?: AutoAgentRecord;
}

export interface GithubTokenCheck {
  login: string;
  expires_ms: number | null;
  repos: string[];
}

export type EgressMode = "open" | "allowlist";

export interface EgressSettings {
  enabled: boolean;
  allow_write?: boolean;
  mode: EgressMode;
  denylist: string[];
  approved: { domain: string; reason?: string }[];
}

export interface GithubRoute {
  id: string;
  installation_id: number;
  room_id: string;
  /** Null for all repos. */
  repo_filter: string | null;
  /** Comma-separated event names, or null for all events. */
  event_filter: string | null;
  mention_agent_id: string | null;
  enabled: boolean;
}

export interface EarlyAccessSignup {
  repos: string;
  tasks: string[];
  weekly_volume: string;
  price_usd_month: number | null;
  note: string | null;
}

// --- small value readers ------------------------------------------------------

const RUN_STATES: readonly RunState[] = ["starting", "running", "stopping", "failed", "finished"];

const textOr = <T>(value: unknown, fallback: T): string | T =>
  typeof value === "string" ? value : fallback;
const numberOr = <T>(value: unknown, fallback: T): number | T =>
  isNumber(value) ? value : fallback;
const texts = (value: unknown): string[] =>
  Array.isArray(value) ? value.filter((v): v is string => typeof v === "string") : [];

/** The items of a list that the reader keeps. */
function listOf<T>(value: unknown, read: (item: unknown) => T | null): T[] {
  if (!Array.isArray(value)) return [];
  const out: T[] = [];
  for (const item of value) {
    const kept = read(item);
    if (kept !== null) out.push(kept);
  }
  return out;
}

/** Copies the optional fields that have the expected kind. */
function optional<T extends object>(
  target: T,
  source: JsonObject,
  fields: Record<string, "string" | "boolean" | "number">,
): T {
  for (const [name, kind] of Object.entries(fields)) {
    const value = source[name];
    if (kind === "number" ? isNumber(value) : typeof value === kind) {
      (target as Record<string, unknown>)[name] = value;
    }
  }
  return target;
}

// --- record readers ---------------------------------------------------------------

export function readManagedAgent(value: unknown): ManagedAgent | null {
  if (!isObject(value) || !isText(value.agent_id)) return null;
  const agent: ManagedAgent = {
    agent_id: value.agent_id,
    name: textOr(value.name, value.agent_id),
    repos: texts(value.repos),
    github_auth: textOr(value.github_auth, "none"),
    github_installation_id: numberOr(value.github_installation_id, null),
    github_token_login: textOr(value.github_token_login, null),
    github_token_expires_ms: numberOr(value.github_token_expires_ms, null),
    max_run_cost_usd: numberOr(value.max_run_cost_usd, 0),
    allow_bot_triggers: value.allow_bot_triggers === true,
  };
  optional(agent, value, {
    browser: "boolean",
    model: "string",
    use_space_llm_key: "boolean",
    uses_own_key: "boolean",
  });
  if (typeof value.llm_key_id === "string" || value.llm_key_id === null) {
    agent.llm_key_id = value.llm_key_id;
  }
  return agent;
}

export function readManagedRun(value: unknown): ManagedRun | null {
  if (!isObject(value) || !isText(value.run_id) || !isText(value.agent_id)) return null;
  if (!RUN_STATES.includes(value.state as RunState)) return null;
  const run: ManagedRun = {
    run_id: value.run_id,
    agent_id: value.agent_id,
    room_id: textOr(value.room_id, ""),
    state: value.state as RunState,
    started_ms: numberOr(value.started_ms, 0),
    ended_ms: numberOr(value.ended_ms, null),
    repos: texts(value.repos),
    cost_micros: numberOr(value.cost_micros, 0),
    escalated: value.escalated === true,
  };
  return optional(run, value, { model: "string", route_reason: "string", end_reason: "string" });
}

export function readLlmKey(value: unknown): LlmKey | null {
  if (!isObject(value)) return null;
  const key: LlmKey = {
    key_hint: textOr(value.key_hint, ""),
    base_url: textOr(value.base_url, ""),
    set_ms: numberOr(value.set_ms, 0),
  };
  return optional(key, value, { key_id: "string" });
}

export function readModelCatalog(value: unknown): ModelCatalog | null {
  if (!isObject(value)) return null;
  const catalog: ModelCatalog = { models: texts(value.models) };
  if (isText(value.default)) catalog.default = value.default;
  const routing = value.routing;
  if (isObject(routing) && isText(routing.simple) && isText(routing.complex)) {
    catalog.routing = { simple: routing.simple, complex: routing.complex };
  }
  return catalog;
}

function readInstallation(value: unknown): GithubInstallation | null {
  if (!isObject(value) || !isNumber(value.installation_id)) return null;
  return {
    installation_id: value.installation_id,
    account_login: textOr(value.account_login, ""),
  };
}

function readConnector(value: unknown): ConnectorSummary | null {
  if (!isObject(value) || !isText(value.name)) return null;
  const connector: ConnectorSummary = {
    name: value.name,
    upstream_url: textOr(value.upstream_url, ""),
    read_only: value.read_only === true,
  };
  return optional(connector, value, { kind: "string" });
}

/** The overview answer, or null when it is not an overview at all. */
export function readManagedOverview(value: unknown): ManagedOverview | null {
  if (!isObject(value)) return null;
  const spend = isObject(value.spend) ? value.spend : {};
  const overview: ManagedOverview = {
    can_manage: value.can_manage === true,
    agents: listOf(value.agents, readManagedAgent),
    runs: listOf(value.runs, readManagedRun),
    spend: {
      month_start_ms: numberOr(spend.month_start_ms, 0),
      spent_usd: numberOr(spend.spent_usd, 0),
      budget_usd: numberOr(spend.budget_usd, null),
    },
    installations: listOf(value.installations, readInstallation),
    github_configured: value.github_configured === true,
  };
  if (Array.isArray(value.llm_keys)) overview.llm_keys = listOf(value.llm_keys, readLlmKey);
  const single = readLlmKey(value.llm_key);
  if (single) overview.llm_key = single;
  const models = readModelCatalog(value.models);
  if (models) overview.models = models;
  if (Array.isArray(value.connectors)) {
    overview.connectors = listOf(value.connectors, readConnector);
  }
  const auto = value.auto_agent;
  if (isObject(auto) && typeof auto.status === "string") {
    overview.auto_agent = { status: auto.status };
    if (typeof auto.error === "string") overview.auto_agent.error = auto.error;
  }
  return overview;
}

export function readGithubTokenCheck(value: unknown): GithubTokenCheck | null {
  if (!isObject(value)) return null;
  return {
    login: textOr(value.login, ""),
    expires_ms: numberOr(value.expires_ms, null),
    repos: texts(value.repos),
  };
}

export function readEgressSettings(value: unknown): EgressSettings | null {
  if (!isObject(value) || (value.mode !== "open" && value.mode !== "allowlist")) return null;
  const settings: EgressSettings = {
    enabled: value.enabled === true,
    mode: value.mode,
    denylist: texts(value.denylist),
    approved: listOf(value.approved, (item) => {
      if (!isObject(item) || !isText(item.domain)) return null;
      return typeof item.reason === "string"
        ? { domain: item.domain, reason: item.reason }
        : { domain: item.domain };
    }),
  };
  return optional(settings, value, { allow_write: "boolean" });
}

export function readGithubRoute(value: unknown): GithubRoute | null {
  if (!isObject(value) || !(isText(value.id) || isNumber(value.id))) return null;
  return {
    id: String(value.id),
    installation_id: numberOr(value.installation_id, 0),
    room_id: textOr(value.room_id, ""),
    repo_filter: textOr(value.repo_filter, null),
    event_filter: textOr(value.event_filter, null),
    mention_agent_id: textOr(value.mention_agent_id, null),
    enabled: value.enabled !== false,
  };
}

export function readGithubRoutes(value: unknown): GithubRoute[] {
  return listOf(value, readGithubRoute);
}

export function readEarlyAccessSignup(value: unknown): EarlyAccessSignup | null {
  if (!isObject(value)) return null;
  return {
    repos: textOr(value.repos, ""),
    tasks: texts(value.tasks),
    weekly_volume: textOr(value.weekly_volume, ""),
    price_usd_month: numberOr(value.price_usd_month, null),
    note: textOr(value.note, null),
  };
}

/** The answer's field read as a list of texts (installation repos). */
export function readTextList(value: unknown): string[] {
  return texts(value);
}
