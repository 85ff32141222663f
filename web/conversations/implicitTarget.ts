// Whom a message addresses when its text names nobody: the agent the
// conversation is going on with, judged from the newest entry that says
// something.

import { hasContent } from "../core/attachmentRules";
import type { Entry } from "../core/entry";
import { isDm } from "../core/roomRecords";
import { isSystemEntry } from "../core/systemEntries";

/** What the target rule needs to know of a member. */
export interface AgentInfo {
  agent_type?: string | null;
}

export type AgentLookup = (agentId: string) => AgentInfo | null | undefined;

/** The version number of a document-version notice, or null for any other entry. */
export function docVersionNumber(entry: Pick<Entry, "payload">): number | null {
  const metadata = entry.payload?.metadata;
  if (!metadata || typeof metadata !== "object") return null;
  const version = (metadata as { doc_version?: unknown }).doc_version;
  if (!version || typeof version !== "object") return null;
  const number = (version as { number?: unknown }).number;
  return typeof number === "number" && Number.isFinite(number) ? number : null;
}

const isAgent = (lookup: AgentLookup, id: string): boolean => lookup(id)?.agent_type === "bot";

/**
 * The agent a message that names nobody goes to, or null: the newest entry
 * with text or a file decides (system entries and document-version notices
 * are passed over). My own entry gives its one mentioned agent; someone
 * else's gives its sender when that sender is an agent.
 */
export function findImplicitTarget(
  entries: readonly Entry[],
  me: string | null | undefined,
  lookup: AgentLookup,
): string | null {
  for (let i = entries.length - 1; i >= 0; i -= 1) {
    const entry = entries[i]!;
    if (isSystemEntry(entry) || docVersionNumber(entry) !== null || !hasContent(entry)) continue;
    if (me && entry.sender === me) {
      const mentions = Array.isArray(entry.payload.mentions) ? entry.payload.mentions : [];
      const only = mentions.length === 1 ? mentions[0] : undefined;
      return typeof only === "string" && isAgent(lookup, only) ? only : null;
    }
    return isAgent(lookup, entry.sender) ? entry.sender : null;
  }
  return null;
}

/** The room's implicit target: never one in a direct message. */
export function roomImplicitTarget(
  room: string,
  entries: readonly Entry[],
  me: string | null | undefined,
  lookup: AgentLookup,
): string | null {
  return isDm(room) ? null : findImplicitTarget(entries, me, lookup);
}

/** The names written in the text when there are any, else the target alone, else nobody. */
export function withImplicitTarget(mentions: readonly string[], target: string | null): string[] {
  if (mentions.length > 0) return [...mentions];
  return target ? [target] : [];
}
