// The client of a space's remote MCP servers on the app backend
// ("/api/managed/mcp-servers"). Every write goes through withRestartConfirm,
// so a change that restarts a working managed agent is confirmed first.
// Request bodies, which may carry a secret, are never logged; no answer
// carries one back. Failures raise McpServerError.

import { appFetch } from "../core/appFetch";
import { isNumber, isObject, isText } from "../core/jsonValues";
import { withRestartConfirm } from "../core/restartConfirm";
import {
  MAX_MCP_SERVERS,
  type McpConnectionUpdate,
  type McpCreateBody,
  type McpPolicy,
} from "./mcpServerRules";

export interface McpTool {
  name: string;
  description?: string;
  policy: McpPolicy;
  suggested: McpPolicy;
  changed: boolean;
}

export interface McpServer {
  name: string;
  url: string;
  auth_header?: string;
  has_secret: boolean;
  enabled: boolean;
  enabled_agents: string[];
  tools: McpTool[];
  last_refresh_ms: number;
  last_error?: string;
}

export type McpBulkPolicy = "suggested" | "all_read" | "all_write" | "all_off";

export const MCP_ERROR_MESSAGES: Record<string, string> = {
  invalid_name:
    "That name isn’t allowed. Use lowercase letters, digits and dashes, without “ovela”.",
  invalid_url: "That URL isn’t allowed. Use the server’s https:// address.",
  ssrf_blocked: "That address points to a private or internal network, which agents can’t reach.",
  not_found: "That server is gone. Reload the page.",
  exists: "A server with that name already exists.",
  mcp_server_limit: `This space already has ${MAX_MCP_SERVERS} MCP servers. Remove one to add another.`,
};

export class McpServerError extends Error {
  override readonly name = "McpServerError";

  constructor(
    readonly status: number,
    readonly code: string | undefined,
  ) {
    super((code !== undefined && MCP_ERROR_MESSAGES[code]) || "Something went wrong.");
  }
}

export const MCP_SERVERS_PREFIX = "/api/managed/mcp-servers";

const POLICIES: readonly McpPolicy[] = ["off", "read", "write"];
const policyOf = (value: unknown): McpPolicy =>
  POLICIES.includes(value as McpPolicy) ? (value as McpPolicy) : "off";

function readTool(value: unknown): McpTool | null {
  if (!isObject(value) || !isText(value.name)) return null;
  return {
    name: value.name,
    ...(isText(value.description) ? { description: value.description } : {}),
    policy: policyOf(value.policy),
    suggested: policyOf(value.suggested),
    changed: value.changed === true,
  };
}

export function readMcpServer(value: unknown): McpServer | null {
  if (!isObject(value) || !isText(value.name) || !isText(value.url)) return null;
  const agents = Array.isArray(value.enabled_agents) ? value.enabled_agents.filter(isText) : [];
  const tools = Array.isArray(value.tools) ? value.tools : [];
  return {
    name: value.name,
    url: value.url,
    ...(isText(value.auth_header) ? { auth_header: value.auth_header } : {}),
    has_secret: value.has_secret === true,
    enabled: value.enabled === true,
    enabled_agents: agents,
    tools: tools.map(readTool).filter((t): t is McpTool => t !== null),
    last_refresh_ms: isNumber(value.last_refresh_ms) ? value.last_refresh_ms : 0,
    ...(isText(value.last_error) && value.last_error !== ""
      ? { last_error: value.last_error }
      : {}),
  };
}

async function send(method: string, path: string, body?: unknown): Promise<unknown> {
  const init: RequestInit = {
    method,
    headers: { "Content-Type": "application/json" },
    ...(body === undefined ? {} : { body: JSON.stringify(body) }),
  };
  const fetchOnce = (url: string) => appFetch(url, init);
  const res = method === "GET" ? await fetchOnce(path) : await withRestartConfirm(path, fetchOnce);
  if (!res.ok) {
    let answer: unknown;
    try {
      answer = await res.json();
    } catch {
      answer = undefined;
    }
    const code = isObject(answer) && isText(answer.code) ? answer.code : undefined;
    throw new McpServerError(res.status, code);
  }
  if (res.status === 204) return undefined;
  return res.json();
}

const pathOf = (name: string) => `${MCP_SERVERS_PREFIX}/${encodeURIComponent(name)}`;

function serverOf(answer: unknown): McpServer {
  const server = readMcpServer(answer);
  if (!server) throw new McpServerError(200, undefined);
  return server;
}

export const mcpServersApi = {
  async list(): Promise<McpServer[]> {
    const answer = await send("GET", MCP_SERVERS_PREFIX);
    const list = Array.isArray(answer) ? answer : [];
    return list.map(readMcpServer).filter((s): s is McpServer => s !== null);
  },
  async create(body: McpCreateBody): Promise<McpServer> {
    return serverOf(await send("POST", MCP_SERVERS_PREFIX, body));
  },
  async update(
    name: string,
    changes: McpConnectionUpdate | { enabled: boolean } | { enabled_agents: string[] },
  ): Promise<McpServer> {
    return serverOf(await send("PATCH", pathOf(name), changes));
  },
  async remove(name: string): Promise<void> {
    await send("DELETE", pathOf(name));
  },
  async refresh(name: string): Promise<McpServer> {
    return serverOf(await send("POST", `${pathOf(name)}/refresh`));
  },
  async setTools(
    name: string,
    change: { apply: McpBulkPolicy } | { tools: Record<string, McpPolicy> },
  ): Promise<McpServer> {
    return serverOf(await send("PATCH", `${pathOf(name)}/tools`, change));
  },
};
