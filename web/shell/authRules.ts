// Pure rules of the signed-out screens: notices, agent tokens, the invitation
// token, safe addresses and tolerant reading of answer bodies.

import { INVITE_TOKEN_KEY, readKey, writeKey } from "../core/sessionKeys";

export type NoticeTone = "good" | "warning";

export interface Notice {
  tone: NoticeTone;
  text: string;
}

const NOTICES: Readonly<Record<string, Notice>> = Object.freeze({
  password_reset: {
    tone: "good",
    text: "Password changed. Sign in with your new password.",
  },
  "verify:ok": { tone: "good", text: "Email confirmed. Sign in to continue." },
  "verify:invalid": {
    tone: "warning",
    text: "That confirmation link is invalid or has expired. Sign in to get a new one.",
  },
  "verify:error": {
    tone: "warning",
    text: "We couldn't confirm your email just now. Try the link again in a minute.",
  },
});

/** The notice the sign-in screen shows for its query: "notice", else "verify". */
export function noticeFor(query: URLSearchParams): Notice | null {
  const notice = query.get("notice");
  const verify = query.get("verify");
  const key = notice ? notice : verify ? `verify:${verify}` : null;
  if (key === null || !Object.hasOwn(NOTICES, key)) return null;
  return NOTICES[key] ?? null;
}

export interface AgentToken {
  token: string;
  agentId: string;
}

/** Reads "ovela_<agent id>_<secret>"; null when the text has another shape. */
export function parseAgentToken(token: string): AgentToken | null {
  const pieces = token.split("_");
  if (pieces.length < 3 || pieces[0] !== "ovela") return null;
  return { token, agentId: pieces[1] ?? "" };
}

/** The invitation token: from the query, else the stored one; stored when present. */
export function takeInviteToken(query: URLSearchParams): string {
  const token = query.get("invite") || readKey(INVITE_TOKEN_KEY) || "";
  if (token) writeKey(INVITE_TOKEN_KEY, token);
  return token;
}

export function dropInviteToken(): void {
  writeKey(INVITE_TOKEN_KEY, null);
}

/** A path with an encoded query; empty values are kept so the keys stay in order. */
export function pathWithQuery(path: string, query: Record<string, string>): string {
  const text = new URLSearchParams(query).toString();
  return text ? `${path}?${text}` : path;
}

/** Whether a server-given redirect is a path on this origin ("/x", never "//x" or "/\x"). */
export function isLocalPath(value: unknown): value is string {
  return (
    typeof value === "string" &&
    value.startsWith("/") &&
    !value.startsWith("//") &&
    !value.startsWith("/\\")
  );
}

export type Body = Record<string, unknown>;

/** The answer body as an object; a body that is not a JSON object counts as empty. */
export async function readBody(res: Response): Promise<Body> {
  try {
    const value: unknown = JSON.parse(await res.text());
    return value !== null && typeof value === "object" && !Array.isArray(value)
      ? (value as Body)
      : {};
  } catch {
    return {};
  }
}

export function objectField(body: Body, name: string): Body {
  const value = body[name];
  return value !== null && typeof value === "object" && !Array.isArray(value)
    ? (value as Body)
    : {};
}

export function textField(body: Body, name: string): string | null {
  const value = body[name];
  return typeof value === "string" && value !== "" ? value : null;
}

/** The message of a thrown value, else the fallback. */
export function messageOf(error: unknown, fallback: string): string {
  return error instanceof Error && error.message ? error.message : fallback;
}

export const JSON_HEADERS = Object.freeze({ "Content-Type": "application/json" });
