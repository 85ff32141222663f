// Account and report calls of the app backend, with their fixed error texts,
// and the blocked-senders list that the blocks store keeps.

import { appFetch } from "./appFetch";
import { buildSettings } from "./buildSettings";
import { pathSegment as seg } from "./engineJson";

export const REPORT_REASONS = [
  { value: "spam", label: "Spam" },
  { value: "abuse", label: "Harassment or abuse" },
  { value: "sexual", label: "Sexual content" },
  { value: "other", label: "Something else" },
] as const;

export type ReportReason = (typeof REPORT_REASONS)[number]["value"];

export const REPORT_NOTE_MAX = 1000;

export const SPACE_NOT_ACTIVE = "space_not_active";

export const LEGAL_LINKS = {
  privacy: `${buildSettings.publicSiteOrigin}/privacy`,
  terms: `${buildSettings.publicSiteOrigin}/terms`,
  deleteAccount: `${buildSettings.publicSiteOrigin}/delete-account`,
} as const;

export interface BlockingSpace {
  space_id: string;
  name: string;
}

export interface Block {
  agent_id: string;
  blocked_at: string;
}

/** The text shown for a failed account or report call. */
export function accountErrorMessage(code: string | null, status: number): string {
  if (code === "confirm_mismatch") return "That isn’t your account’s email.";
  if (code === "sole_owner") return "You’re the only owner of a space that has other members.";
  if (code === SPACE_NOT_ACTIVE)
    return "That message is in another workspace. Open it there and try again.";
  if (status === 429) return "Too many reports. Try again in a while.";
  if (status === 403 || status === 404) return "That message can’t be reported from here.";
  return "Something went wrong. Try again.";
}

export class AccountError extends Error {
  override readonly name = "AccountError";

  constructor(
    readonly status: number,
    readonly code: string | null,
    readonly spaces: BlockingSpace[] = [],
  ) {
    super(accountErrorMessage(code, status));
  }

  /** The error of a failed answer: `code` from the body's `error`, else its `code`. */
  static async from(res: Response): Promise<AccountError> {
    let body: unknown;
    try {
      body = await res.json();
    } catch {
      body = undefined;
    }
    const record = body && typeof body === "object" ? (body as Record<string, unknown>) : {};
    const code =
      typeof record.error === "string"
        ? record.error
        : typeof record.code === "string"
          ? record.code
          : null;
    const spaces = Array.isArray(record.spaces)
      ? record.spaces.filter(
          (s): s is BlockingSpace =>
            !!s &&
            typeof s === "object" &&
            typeof s.space_id === "string" &&
            typeof s.name === "string",
        )
      : [];
    return new AccountError(res.status, code, spaces);
  }
}

const JSON_HEADERS = { "Content-Type": "application/json" };

async function call(url: string, init: RequestInit): Promise<Response> {
  const res = await appFetch(url, init);
  if (!res.ok) throw await AccountError.from(res);
  return res;
}

/** Deletes the account; `email` is the address the member typed to confirm. */
export async function deleteAccount(email: string): Promise<void> {
  await call("/api/me", {
    method: "DELETE",
    headers: JSON_HEADERS,
    body: JSON.stringify({ confirm: email }),
  });
}

export interface MessageReport {
  space_id: string;
  room_id: string;
  index: number;
  reason: ReportReason;
  note?: string;
}

/** Reports a message; answers the report's id ("" when the answer has none). */
export async function reportMessage(report: MessageReport): Promise<{ id: string }> {
  const body: Record<string, unknown> = {
    space_id: report.space_id,
    room_id: report.room_id,
    index: report.index,
    reason: report.reason,
  };
  const note = (report.note ?? "").trim();
  if (note !== "") body.note = Array.from(note).slice(0, REPORT_NOTE_MAX).join("");
  const res = await call("/api/reports", {
    method: "POST",
    headers: JSON_HEADERS,
    body: JSON.stringify(body),
  });
  let answer: unknown;
  try {
    answer = await res.json();
  } catch {
    answer = undefined;
  }
  const id = answer && typeof answer === "object" ? (answer as { id?: unknown }).id : undefined;
  return { id: typeof id === "string" || typeof id === "number" ? String(id) : "" };
}

/** The member's blocked senders; items without a string `agent_id` are dropped. */
export async function fetchBlocks(): Promise<{ blocked: Block[] }> {
  const res = await call("/api/me/blocks", { method: "GET" });
  let answer: unknown;
  try {
    answer = await res.json();
  } catch {
    answer = undefined;
  }
  const list =
    answer && typeof answer === "object" ? (answer as { blocked?: unknown }).blocked : undefined;
  const blocked = Array.isArray(list)
    ? list
        .filter(
          (b): b is Record<string, unknown> =>
            !!b && typeof b === "object" && typeof b.agent_id === "string",
        )
        .map((b) => ({
          agent_id: b.agent_id as string,
          blocked_at: typeof b.blocked_at === "string" ? b.blocked_at : "",
        }))
    : [];
  return { blocked };
}

export async function putBlock(agentId: string): Promise<void> {
  await call(`/api/me/blocks/${seg(agentId)}`, { method: "PUT" });
}

export async function deleteBlock(agentId: string): Promise<void> {
  await call(`/api/me/blocks/${seg(agentId)}`, { method: "DELETE" });
}

/** A lower-case letter or digit first, then up to 127 of a-z, 0-9, ".", "_" and "-". */
export function isValidUsername(text: string): boolean {
  return /^[a-z0-9][a-z0-9._-]{0,127}$/.test(text);
}
