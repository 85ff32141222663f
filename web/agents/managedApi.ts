// The client of the managed-agent routes of the app backend ("/api/managed")
// and of the code-hosting event routes ("/api/github/webhook-routes"). Every
// request goes through appFetch as the signed-in member; every write through
// withRestartConfirm, so that a change that would restart a working agent is
// confirmed first. Failures raise ManagedError.
//
// One overview request is in flight per space at a time: callers that ask
// while it is pending share its answer. A managedApi write forgets it first,
// so an overview asked for after a write is always fresh.

import { appFetch } from "../core/appFetch";
import { EngineClient } from "../core/engineClient";
import { isObject, isText } from "../core/jsonValues";
import { withRestartConfirm } from "../core/restartConfirm";
import {
  readEarlyAccessSignup,
  readEgressSettings,
  readGithubRoute,
  readGithubRoutes,
  readGithubTokenCheck,
  readManagedOverview,
  readTextList,
  type EarlyAccessSignup,
  type EgressMode,
  type EgressSettings,
  type GithubRoute,
  type GithubTokenCheck,
  type ManagedOverview,
} from "./managedRecords";
import { DEFAULT_LLM_BASE_URL, type ConnectorBody } from "./managedRules";

export class ManagedError extends Error {
  override readonly name = "ManagedError";

  constructor(
    readonly status: number,
    message: string,
    /** The server asks for the GitHub connection to be made again. */
    readonly reconnect = false,
  ) {
    super(message);
  }
}

export const MANAGED_PREFIX = "/api/managed";
export const GITHUB_ROUTES_PREFIX = "/api/github/webhook-routes";

type Method = "GET" | "POST" | "PUT" | "PATCH" | "DELETE";

const enc = encodeURIComponent;

const failedText = (status: number) => `Request failed (${status})`;

async function failure(res: Response): Promise<ManagedError> {
  let body: unknown;
  try {
    body = await res.json();
  } catch {
    body = undefined;
  }
  const record = isObject(body) ? body : {};
  const message = isText(record.error) ? record.error : failedText(res.status);
  return new ManagedError(res.status, message, record.reconnect === true);
}

/** Sends one request of the shared pipeline; a 204 gives undefined, any other answer its JSON. */
async function send(method: Method, path: string, body?: unknown): Promise<unknown> {
  const init: RequestInit = {
    method,
    headers: { "Content-Type": "application/json" },
    ...(body === undefined ? {} : { body: JSON.stringify(body) }),
  };
  const fetchOnce = (url: string) => appFetch(url, init);
  const res = method === "GET" ? await fetchOnce(path) : await withRestartConfirm(path, fetchOnce);
  if (!res.ok) throw await failure(res);
  if (res.status === 204) return undefined;
  // A write the server took but answered without a body is still taken.
  const text = await res.text();
  if (text.trim() === "") return undefined;
  try {
    return JSON.parse(text) as unknown;
  } catch {
    throw unreadable(res.status);
  }
}

function unreadable(status: number): ManagedError {
  return new ManagedError(status, "The server's answer could not be read");
}

/** A field of an answer read by `read`; an answer without it is a failure of that request. */
function fieldOf<T>(answer: unknown, name: string, read: (value: unknown) => T | null): T {
  const value = read(isObject(answer) ? answer[name] : undefined);
  if (value === null) throw unreadable(200);
  return value;
}

const textValue = (value: unknown) => (isText(value) ? value : null);

// --- the shared overview request ---------------------------------------------

let inFlight: { space: string | null; answer: Promise<ManagedOverview> } | null = null;

function forgetOverview(): void {
  inFlight = null;
}

/** A managedApi write: the remembered overview is forgotten before it is sent. */
function write(method: Exclude<Method, "GET">, path: string, body?: unknown): Promise<unknown> {
  forgetOverview();
  return send(method, `${MANAGED_PREFIX}${path}`, body);
}

const read = (path: string) => send("GET", `${MANAGED_PREFIX}${path}`);

function overview(): Promise<ManagedOverview> {
  const space = EngineClient.getSession().space;
  if (inFlight && inFlight.space === space) return inFlight.answer;
  const answer = read("").then((body) => {
    const parsed = readManagedOverview(body);
    if (!parsed) throw unreadable(200);
    return parsed;
  });
  const entry = { space, answer };
  inFlight = entry;
  const settle = () => {
    if (inFlight === entry) inFlight = null;
  };
  answer.then(settle, settle);
  return answer;
}

// --- request bodies ------------------------------------------------------------

export type CreateAgentBody = {
  name: string;
  max_run_cost_usd: number;
  repos: string[];
} & ({ installation_id: number } | { github_token: string });

export interface AgentPatch {
  max_run_cost_usd?: number;
  allow_bot_triggers?: boolean;
  browser?: boolean;
  llm_key_id?: string | null;
  use_space_llm_key?: boolean;
  model?: string;
  repos?: string[];
  github_token?: string;
  github_installation_id?: number;
}

export interface GithubConnection {
  installation_id: number;
  repos: string[];
}

export interface EgressChange {
  enabled?: boolean;
  allow_write?: boolean;
  mode?: EgressMode;
  denylist?: string[];
}

function llmKeyBody(key: string, baseUrl?: string) {
  return { provider: "anthropic", api_key: key, base_url: baseUrl || DEFAULT_LLM_BASE_URL };
}

const egressOf = (answer: unknown): EgressSettings => {
  const settings = readEgressSettings(answer);
  if (!settings) throw unreadable(200);
  return settings;
};

export const managedApi = {
  overview,

  async createAgent(body: CreateAgentBody): Promise<void> {
    await write("POST", "/agents", body);
  },

  async installationRepos(installationId: number): Promise<string[]> {
    return readTextList(
      fieldOf(await read(`/github/installations/${installationId}/repos`), "repos", (v) =>
        Array.isArray(v) ? v : null,
      ),
    );
  },

  async checkToken(token: string): Promise<GithubTokenCheck> {
    const check = readGithubTokenCheck(await write("POST", "/github/token", { token }));
    if (!check) throw unreadable(200);
    return check;
  },

  async updateAgent(agentId: string, patch: AgentPatch): Promise<void> {
    await write("PATCH", `/agents/${enc(agentId)}`, patch);
  },

  async connectGithub(agentId: string, body: GithubConnection): Promise<void> {
    await write("PATCH", `/agents/${enc(agentId)}/github`, body);
  },

  async removeAgent(agentId: string): Promise<void> {
    await write("DELETE", `/agents/${enc(agentId)}`);
  },

  async stopRun(runId: string): Promise<void> {
    await write("POST", `/runs/${enc(runId)}/stop`);
  },

  async setBudget(amount: number | null): Promise<void> {
    await write("PUT", "/budget", { monthly_budget_usd: amount });
  },

  async setLlmKey(key: string, baseUrl?: string): Promise<void> {
    await write("PUT", "/llm-key", llmKeyBody(key, baseUrl));
  },

  async removeLlmKey(): Promise<void> {
    await write("DELETE", "/llm-key");
  },

  async setLlmKeyById(label: string, key: string, baseUrl?: string): Promise<void> {
    await write("PUT", `/llm-keys/${enc(label)}`, llmKeyBody(key, baseUrl));
  },

  async removeLlmKeyById(label: string): Promise<void> {
    await write("DELETE", `/llm-keys/${enc(label)}`);
  },

  async saveConnector(name: string, body: ConnectorBody): Promise<void> {
    await write("PUT", `/connectors/${enc(name)}`, body);
  },

  async removeConnector(name: string): Promise<void> {
    await write("DELETE", `/connectors/${enc(name)}`);
  },

  /** Whether the server offers signing in to Notion; false on any failure. */
  async notionSignInAvailable(): Promise<boolean> {
    try {
      const answer = await read("/connectors/notion/oauth");
      return isObject(answer) && answer.available === true;
    } catch {
      return false;
    }
  },

  async notionConnectUrl(readOnly: boolean): Promise<string> {
    return fieldOf(
      await write("POST", "/connectors/notion/oauth", { read_only: readOnly }),
      "url",
      textValue,
    );
  },

  async githubInstallUrl(): Promise<string> {
    return fieldOf(await write("POST", "/github/install"), "url", textValue);
  },

  async earlyAccess(): Promise<EarlyAccessSignup | null> {
    const answer = await read("/interest");
    return readEarlyAccessSignup(isObject(answer) ? answer.signup : null);
  },

  async requestEarlyAccess(body: EarlyAccessSignup): Promise<EarlyAccessSignup | null> {
    const answer = await write("POST", "/interest", body);
    return readEarlyAccessSignup(isObject(answer) ? answer.signup : null);
  },

  async egress(): Promise<EgressSettings> {
    return egressOf(await read("/egress"));
  },

  /** Sends only the fields that change. */
  async setEgress(change: EgressChange): Promise<EgressSettings> {
    return egressOf(await write("PUT", "/egress", change));
  },

  async approveEgressDomain(domain: string, reason?: string): Promise<EgressSettings> {
    return egressOf(await write("PUT", `/egress/domains/${enc(domain)}`, reason ? { reason } : {}));
  },

  async revokeEgressDomain(domain: string): Promise<EgressSettings> {
    return egressOf(await write("DELETE", `/egress/domains/${enc(domain)}`));
  },

  /** Records a product event; never fails to its caller. */
  async track(event: string): Promise<void> {
    try {
      await write("POST", "/events", { event });
    } catch {
      // events are best effort
    }
  },
};

const routeOf = (answer: unknown): GithubRoute => fieldOf(answer, "route", readGithubRoute);

/** The code-hosting event routes; its writes leave the shared overview alone. */
export const githubRoutesApi = {
  async list(): Promise<GithubRoute[]> {
    const answer = await send("GET", GITHUB_ROUTES_PREFIX);
    return readGithubRoutes(isObject(answer) ? answer.routes : null);
  },

  async create(route: Omit<GithubRoute, "id">): Promise<GithubRoute> {
    return routeOf(await send("POST", GITHUB_ROUTES_PREFIX, route));
  },

  async update(id: string, patch: Partial<Omit<GithubRoute, "id">>): Promise<GithubRoute> {
    return routeOf(await send("PATCH", `${GITHUB_ROUTES_PREFIX}/${enc(id)}`, patch));
  },

  async remove(id: string): Promise<void> {
    await send("DELETE", `${GITHUB_ROUTES_PREFIX}/${enc(id)}`);
  },
};
