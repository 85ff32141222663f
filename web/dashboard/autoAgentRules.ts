// How the space's automatically created agent is doing, as the banner above
// the page tells it, and the member's per-space dismissals of that banner.

export type AutoAgentState = "email" | "pending" | "waiting" | "failed";

/** The two fields of the managed overview that the banner reads. */
export interface AutoAgentOverview {
  auto_agent?: { status?: unknown; error?: unknown } | null;
  can_manage?: unknown;
}

export interface AutoAgentDismissal {
  key: string;
  at_ms: number;
}

export const AUTO_AGENT_DISMISSED_KEY = "ovela_auto_agent_banner_dismissed";
export const AUTO_AGENT_DISMISS_MS = 86_400_000;
export const OVERVIEW_REFRESH_MS = 600_000;
export const PENDING_POLL_MS = 10_000;
export const PENDING_POLL_LIMIT_MS = 300_000;
export const RETRY_NOTE_MS = 60_000;

export function autoAgentState(overview: AutoAgentOverview | null): AutoAgentState | null {
  switch (overview?.auto_agent?.status) {
    case "needs_email_verification":
      return "email";
    case "pending":
      return overview.can_manage === false ? "waiting" : "pending";
    case "failed":
      return "failed";
    default:
      return null;
  }
}

/** The overview's error as a sentence followed by its space; empty without one. */
export function errorSentence(error: unknown): string {
  const text = typeof error === "string" ? error.trim() : "";
  if (text === "") return "";
  return /[.!?]$/.test(text) ? `${text} ` : `${text}. `;
}

export function readAutoAgentDismissals(): Record<string, AutoAgentDismissal> {
  let value: unknown;
  try {
    value = JSON.parse(globalThis.localStorage?.getItem(AUTO_AGENT_DISMISSED_KEY) ?? "null");
  } catch {
    return {};
  }
  if (typeof value !== "object" || value === null || Array.isArray(value)) return {};
  const kept: Record<string, AutoAgentDismissal> = {};
  for (const [space, entry] of Object.entries(value as Record<string, unknown>)) {
    const { key, at_ms } = (entry ?? {}) as Record<string, unknown>;
    if (typeof key === "string" && typeof at_ms === "number" && Number.isFinite(at_ms)) {
      kept[space] = { key, at_ms };
    }
  }
  return kept;
}

/** Whether the space's dismissal covers this state: same state, under 24 hours old. */
export function isAutoAgentDismissed(
  dismissals: Record<string, AutoAgentDismissal>,
  space: string,
  state: AutoAgentState,
  now: number,
): boolean {
  const entry = dismissals[space];
  if (!entry || entry.key !== state) return false;
  const age = now - entry.at_ms;
  return age >= 0 && age < AUTO_AGENT_DISMISS_MS;
}

/** Records the dismissal, keeping the other spaces' entries; storage failures are ignored. */
export function writeAutoAgentDismissal(
  space: string,
  state: AutoAgentState,
  now: number,
): Record<string, AutoAgentDismissal> {
  const next = { ...readAutoAgentDismissals(), [space]: { key: state, at_ms: now } };
  try {
    localStorage.setItem(AUTO_AGENT_DISMISSED_KEY, JSON.stringify(next));
  } catch {
    // not remembered past this page
  }
  return next;
}
