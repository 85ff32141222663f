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

/** The shortest password the backend takes. */
export const MIN_PASSWORD = 8;

export type Edition = "teams" | "business";

export interface EditionChoice {
  value: Edition;
  title: string;
  text: string;
}

/** The editions a new organisation can take, in the order the screen lists them. */
export const EDITIONS: readonly EditionChoice[] = Object.freeze([
  {
    value: "business",
    title: "Business",
    text: "An AI agent answers your customers on WhatsApp.",
  },
  { value: "teams", title: "Teams", text: "Your team and agents work together." },
]);

export const DEFAULT_EDITION: Edition = "teams";

export const ORG_NAME_MAX = 128;

export interface InviteProblem {
  title: string;
  message: string;
}

const INVITE_PROBLEMS: Readonly<Record<string, InviteProblem>> = Object.freeze({
  expired: {
    title: "Invite expired",
    message: "This invitation link has expired. Please ask the admin to send a new invite.",
  },
  used: { title: "Invite already used", message: "This invitation has already been accepted." },
  not_found: {
    title: "Invite not found",
    message: "This invitation link is invalid or has been revoked.",
  },
});

const INVALID_INVITE: InviteProblem = Object.freeze({
  title: "Invalid invite",
  message: "This invitation link is not valid.",
});

/** What an invalid invitation says for its reason; an unlisted or missing reason is "invalid". */
export function inviteProblem(reason: unknown): InviteProblem {
  return typeof reason === "string" && Object.hasOwn(INVITE_PROBLEMS, reason)
    ? INVITE_PROBLEMS[reason]!
    : INVALID_INVITE;
}

export interface InviteDetails {
  valid: boolean;
  reason: string | null;
  invitedBy: string;
  agentName: string;
  spaceName: string;
  email: string;
}

/** Reads an invitation lookup's answer; anything but `valid: true` is an invalid invitation. */
export function readInviteDetails(body: Body): InviteDetails {
  return {
    valid: body.valid === true,
    reason: textField(body, "reason"),
    invitedBy: textField(body, "invitedBy") ?? "",
    agentName: textField(body, "agentName") ?? "",
    spaceName: textField(body, "spaceName") ?? "",
    email: textField(body, "email") ?? "",
  };
}

export const INVALID_INVITE_DETAILS: InviteDetails = Object.freeze({
  valid: false,
  reason: "invalid",
  invitedBy: "",
  agentName: "",
  spaceName: "",
  email: "",
});
