// Client-side checks of an MCP server's name and address, and the changes an
// edit of its connection sends.

export type McpPolicy = "off" | "read" | "write";

export const MCP_POLICY_LABELS: Record<McpPolicy, string> = {
  off: "Off",
  read: "Read",
  write: "Write",
};

export const MAX_MCP_SERVERS = 10;

const NAME_PATTERN = /^[a-z0-9][a-z0-9-]{1,30}$/;

export function mcpNameProblem(name: string): string | null {
  if (!NAME_PATTERN.test(name))
    return "Use 2-31 lowercase letters, digits or dashes, starting with a letter or digit.";
  if (name.includes("ovela")) return "The name can’t contain “ovela”.";
  return null;
}

export function mcpUrlProblem(address: string): string | null {
  let url: URL;
  try {
    url = new URL(address);
  } catch {
    return "Enter the server’s full URL, starting with https://.";
  }
  if (url.protocol !== "https:") return "Only https:// servers can be added.";
  if (url.username !== "" || url.password !== "")
    return "Put the key in the secret field, not in the URL.";
  return null;
}

export const HEADER_NEEDED = "Name the header the secret goes in, e.g. Authorization.";

export interface McpAddForm {
  name: string;
  url: string;
  authHeader: string;
  authSecret: string;
}

export interface McpCreateBody {
  name: string;
  url: string;
  auth_header?: string;
  auth_secret?: string;
}

export type McpAddCheck = { ok: true; body: McpCreateBody } | { ok: false; problem: string };

export function checkMcpAddForm(form: McpAddForm): McpAddCheck {
  const name = form.name.trim();
  const url = form.url.trim();
  const authHeader = form.authHeader.trim();
  const authSecret = form.authSecret.trim();
  const problem =
    mcpNameProblem(name) ??
    mcpUrlProblem(url) ??
    (authSecret && !authHeader ? HEADER_NEEDED : null);
  if (problem) return { ok: false, problem };
  const body: McpCreateBody = { name, url };
  if (authHeader) body.auth_header = authHeader;
  if (authSecret) body.auth_secret = authSecret;
  return { ok: true, body };
}

export interface McpConnectionSaved {
  url: string;
  auth_header?: string | null;
  has_secret: boolean;
}

export interface McpConnectionForm {
  url: string;
  authHeader: string;
  /** Empty while untouched. */
  newSecret: string;
  removeSecret: boolean;
}

export interface McpConnectionUpdate {
  url?: string;
  auth_header?: string;
  /** The empty text removes the stored secret. */
  auth_secret?: string;
}

export type McpEditCheck =
  { ok: true; changes: McpConnectionUpdate } | { ok: false; problem: string };

export const HEADER_KEEPS_SECRET =
  'Without a header the saved secret goes unused. Tick "Remove the saved secret" or keep a header name.';

/**
 * What an edit of the connection sends. An untouched secret field sends no
 * `auth_secret`, since on the wire the empty text deletes the stored one.
 */
export function checkMcpConnectionEdit(
  saved: McpConnectionSaved,
  form: McpConnectionForm,
): McpEditCheck {
  const url = form.url.trim();
  const authHeader = form.authHeader.trim();
  const newSecret = form.removeSecret ? "" : form.newSecret.trim();
  const problem =
    mcpUrlProblem(url) ??
    (newSecret && !authHeader ? HEADER_NEEDED : null) ??
    (!authHeader && saved.has_secret && !form.removeSecret && !newSecret
      ? HEADER_KEEPS_SECRET
      : null);
  if (problem) return { ok: false, problem };
  const changes: McpConnectionUpdate = {};
  if (url !== saved.url) changes.url = url;
  if (authHeader !== (saved.auth_header ?? "")) changes.auth_header = authHeader;
  if (newSecret) changes.auth_secret = newSecret;
  else if (form.removeSecret) changes.auth_secret = "";
  return { ok: true, changes };
}

export interface McpToolLike {
  policy: McpPolicy;
  suggested: McpPolicy;
  changed?: boolean;
}

/** "Use suggestions" only does something when some policy differs from its suggestion. */
export const canUseSuggestions = (tools: readonly McpToolLike[]) =>
  tools.some((tool) => tool.policy !== tool.suggested);

export const changedToolCount = (tools: readonly McpToolLike[]) =>
  tools.filter((tool) => tool.changed).length;

export interface McpStatusLike {
  enabled: boolean;
  enabled_agents: readonly string[];
  last_error?: string | null;
}

export type ChipTone = "good" | "warn" | "bad" | "neutral";

export function mcpStatusChip(server: McpStatusLike): { label: string; tone: ChipTone } {
  if (server.last_error) return { label: "Error", tone: "bad" };
  if (!server.enabled) return { label: "Off", tone: "neutral" };
  const n = server.enabled_agents.length;
  if (n === 0) return { label: "On, no agents", tone: "warn" };
  return { label: `On · ${n} agent${n === 1 ? "" : "s"}`, tone: "good" };
}

/** The address as host and path without a trailing "/", or the raw text. */
export function mcpAddressText(address: string): string {
  try {
    const url = new URL(address);
    return (url.host + url.pathname).replace(/\/+$/, "");
  } catch {
    return address;
  }
}

export const isMcpServerListFull = (count: number) => count >= MAX_MCP_SERVERS;
