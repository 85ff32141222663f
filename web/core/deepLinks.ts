// "ovela:" links: room and thread links from outside the app, and the
// desktop's Google sign-in callback, which is taken only while a sign-in
// started here is pending (300 s) and only with a session token. The
// callback carries tokens in its query: never log it.

import { buildSettings } from "./buildSettings";
import { isDesktopShell } from "./platform";
import { INVITE_TOKEN_KEY, readKey, type Org, type User } from "./sessionKeys";

export const AUTH_CALLBACK = "ovela://auth/callback";
export const SIGN_IN_PENDING_MS = 300_000;

const THREAD_ID = /^thread\.(.+)\.(\d+)$/;

export function threadParentRoom(threadId: string): string | null {
  return THREAD_ID.exec(threadId)?.[1] ?? null;
}

export function threadAnchorIndex(threadId: string): number | null {
  const digits = THREAD_ID.exec(threadId)?.[2];
  return digits === undefined ? null : Number(digits);
}

export interface RoomLink {
  path: string;
  state?: { targetMessageIndex: number; openThread: string };
}

function parse(address: string): URL | null {
  try {
    return new URL(address);
  } catch {
    return null;
  }
}

/** The room to open for a room or thread link, or null when it is no such link. */
export function parseRoomLink(address: string): RoomLink | null {
  const url = parse(address);
  if (!url || url.protocol !== "ovela:") return null;
  const segments = url.pathname.split("/").filter((s, i) => i > 0 || s !== "");
  if (segments.length !== 1 || segments[0] === "") return null;
  let id: string;
  try {
    id = decodeURIComponent(segments[0]!);
  } catch {
    return null;
  }
  if (id === "") return null;
  const isThread = THREAD_ID.test(id);
  if (url.host === "room" && !isThread) {
    return { path: `/dashboard/rooms/${encodeURIComponent(id)}` };
  }
  if (url.host === "thread" || url.host === "room") {
    const parent = threadParentRoom(id);
    const index = threadAnchorIndex(id);
    if (parent === null || index === null) return null;
    return {
      path: `/dashboard/rooms/${encodeURIComponent(parent)}`,
      state: { targetMessageIndex: index, openThread: id },
    };
  }
  return null;
}

export interface AuthCallback {
  sessionToken: string;
  user: Partial<User>;
  org: Org | null;
  orgs: Org[];
  ovelaToken: string;
  ovelaRefreshToken: string;
  spaceId: string;
  agentId: string;
}

function isUser(v: unknown): v is User {
  const u = v as Record<string, unknown> | null;
  return (
    typeof u === "object" &&
    u !== null &&
    typeof u.id === "number" &&
    typeof u.email === "string" &&
    typeof u.name === "string"
  );
}

function isOrg(v: unknown): v is Org {
  const o = v as Record<string, unknown> | null;
  return (
    typeof o === "object" &&
    o !== null &&
    typeof o.id === "number" &&
    typeof o.name === "string" &&
    typeof o.space_id === "string"
  );
}

/** The sign-in callback's fields, or null when the link is no callback. */
export function parseAuthCallback(address: string): AuthCallback | null {
  const url = parse(address);
  if (!url || url.protocol !== "ovela:" || url.host !== "auth" || url.pathname !== "/callback") {
    return null;
  }
  const q = url.searchParams;
  const sessionToken = q.get("sessionToken");
  if (!sessionToken) return null;
  let user: unknown, org: unknown, orgs: unknown;
  try {
    user = q.has("user") ? JSON.parse(q.get("user")!) : {};
    org = q.has("org") ? JSON.parse(q.get("org")!) : null;
    orgs = q.has("orgs") ? JSON.parse(q.get("orgs")!) : [];
  } catch {
    return null;
  }
  if (!Array.isArray(orgs)) return null;
  return {
    sessionToken,
    user: q.has("user") && isUser(user) ? user : {},
    org: isOrg(org) ? org : null,
    orgs: orgs.filter(isOrg),
    ovelaToken: q.get("ovelaToken") ?? "",
    ovelaRefreshToken: q.get("ovelaRefreshToken") ?? "",
    spaceId: q.get("spaceId") ?? "",
    agentId: q.get("agentId") ?? "",
  };
}

// The desktop's pending Google sign-in.
let pending = false;
let pendingTimer: ReturnType<typeof setTimeout> | undefined;

function clearPending(): void {
  pending = false;
  if (pendingTimer !== undefined) clearTimeout(pendingTimer);
  pendingTimer = undefined;
}

/** Takes the pending sign-in: true once while one is pending. */
export function takePendingSignIn(): boolean {
  if (!pending) return false;
  clearPending();
  return true;
}

/** The address that starts Google sign-in; on the desktop it also opens the 300 s window. */
export function googleSignInUrl(invite?: string): string {
  const query = new URLSearchParams();
  if (isDesktopShell()) {
    query.set("redirect_uri", AUTH_CALLBACK);
    clearPending();
    pending = true;
    pendingTimer = setTimeout(clearPending, SIGN_IN_PENDING_MS);
  }
  const token = invite || readKey(INVITE_TOKEN_KEY);
  if (token) query.set("invite", token);
  const text = query.toString();
  return `${buildSettings.appOrigin}/api/auth/google${text ? `?${text}` : ""}`;
}
