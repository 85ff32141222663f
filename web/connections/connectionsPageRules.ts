// Pure rules of the Connections page: its sections in order, which of them
// the member gets on this server, how missing ones are named, and the key
// under which the API-keys card starts afresh.

import type { LlmKey, ManagedOverview } from "../agents/managedRecords";

export const CONNECTIONS_PAGE = "/dashboard/connections";

export type SectionId =
  "whatsapp" | "github" | "webhooks" | "connectors" | "mcp" | "keys" | "internet";

export interface SectionInfo {
  id: SectionId;
  label: string;
  /** How the note names the section when the server does not offer it. */
  missingName?: string;
}

export const SECTION_INFO: readonly SectionInfo[] = [
  { id: "whatsapp", label: "WhatsApp", missingName: "WhatsApp" },
  { id: "github", label: "GitHub" },
  { id: "webhooks", label: "Incoming webhooks", missingName: "incoming webhooks" },
  { id: "connectors", label: "Connectors" },
  { id: "mcp", label: "MCP servers", missingName: "MCP servers" },
  { id: "keys", label: "API keys" },
  { id: "internet", label: "Internet access", missingName: "internet access" },
];

export function isSectionId(value: unknown): value is SectionId {
  return SECTION_INFO.some((s) => s.id === value);
}

/**
 * The sections the member gets, in page order: each whose condition holds
 * and whose name is not among the ones found missing on this server.
 */
export function availableSections(
  whatsappEdition: boolean,
  mayManage: boolean,
  hasConnectors: boolean,
  hasKeys: boolean,
  missing: readonly string[],
): SectionId[] {
  const holds: Record<SectionId, boolean> = {
    whatsapp: whatsappEdition && mayManage,
    github: true,
    webhooks: mayManage,
    connectors: hasConnectors,
    mcp: mayManage,
    keys: hasKeys,
    internet: true,
  };
  return SECTION_INFO.filter(
    (s) => holds[s.id] && (s.missingName === undefined || !missing.includes(s.missingName)),
  ).map((s) => s.id);
}

/** "a", "a and b", "a, b and c". */
export function listNames(names: readonly string[]): string {
  if (names.length <= 1) return names[0] ?? "";
  return `${names.slice(0, -1).join(", ")} and ${names[names.length - 1]}`;
}

/** The missing names with `name` added once, in the order found. */
export function withMissing(missing: readonly string[], name: string): readonly string[] {
  return missing.includes(name) ? missing : [...missing, name];
}

/** The API keys the overview carries: its list, else its single key, else none. */
export function apiKeysOf(overview: ManagedOverview): LlmKey[] {
  return overview.llm_keys ?? (overview.llm_key ? [overview.llm_key] : []);
}

/** Whether the overview carries API-key information at all. */
export function hasApiKeys(overview: ManagedOverview): boolean {
  return overview.llm_keys !== undefined || overview.llm_key !== undefined;
}

/** The API-keys card's key: each key's id and time joined with ":", the keys with ","; "none" for none. */
export function apiKeysKey(keys: readonly LlmKey[]): string {
  if (keys.length === 0) return "none";
  return keys.map((k) => `${k.key_id ?? ""}:${k.set_ms}`).join(",");
}

/**
 * The section the narrow header names before the overview is known: the
 * route's section when it is a known one ("whatsapp" only in its edition).
 */
export function routeSectionBeforeLoad(
  route: string | undefined,
  whatsappEdition: boolean,
): SectionId | null {
  if (!isSectionId(route)) return null;
  return route === "whatsapp" && !whatsappEdition ? null : route;
}
