// The signed-in session as browser storage keeps it. Reading never throws:
// unreadable or malformed values fall back to null or the empty list.

import { SESSION_TOKEN_KEY } from "./sessionToken";

export interface User {
  id: number;
  email: string;
  name: string;
}

export interface Org {
  id: number;
  name: string;
  space_id: string;
  product?: "teams" | "business" | string;
  role?: "owner" | "admin" | "member" | string;
  [field: string]: unknown;
}

export interface Session {
  token: string | null;
  refreshToken: string | null;
  space: string | null;
  agentId: string | null;
  sessionToken: string | null;
  user: User | null;
  org: Org | null;
  orgs: Org[];
}

export const KEYS = {
  token: "ovela_token",
  refreshToken: "ovela_refresh",
  space: "ovela_space",
  agentId: "ovela_agent",
  sessionToken: SESSION_TOKEN_KEY,
  user: "ovela_user",
  org: "ovela_org",
  orgs: "ovela_orgs",
} as const;

export const TABS_KEY_PREFIX = "ovela_tabs:";
export const INVITE_TOKEN_KEY = "ovela_invite_token";

export const SIGNED_OUT: Session = Object.freeze({
  token: null,
  refreshToken: null,
  space: null,
  agentId: null,
  sessionToken: null,
  user: null,
  org: null,
  orgs: [],
}) as Session;

export function readKey(key: string): string | null {
  try {
    return globalThis.localStorage?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

export function writeKey(key: string, value: string | null): void {
  try {
    if (value === null) localStorage.removeItem(key);
    else localStorage.setItem(key, value);
  } catch {
    // storage full or blocked: the session still holds in memory
  }
}

function parsed(key: string): unknown {
  const text = readKey(key);
  if (text === null) return undefined;
  try {
    return JSON.parse(text);
  } catch {
    return undefined;
  }
}

function objectOrNull<T>(value: unknown): T | null {
  return typeof value === "object" && value !== null && !Array.isArray(value) ? (value as T) : null;
}

export function readSession(): Session {
  const orgs = parsed(KEYS.orgs);
  return {
    token: readKey(KEYS.token),
    refreshToken: readKey(KEYS.refreshToken),
    space: readKey(KEYS.space),
    agentId: readKey(KEYS.agentId),
    sessionToken: readKey(KEYS.sessionToken),
    user: objectOrNull<User>(parsed(KEYS.user)),
    org: objectOrNull<Org>(parsed(KEYS.org)),
    orgs: Array.isArray(orgs) ? (orgs as Org[]) : [],
  };
}

/** Removes the eight session keys and every tab store. */
export function removeSessionKeys(): void {
  for (const key of Object.values(KEYS)) writeKey(key, null);
  try {
    const tabs: string[] = [];
    for (let i = 0; i < localStorage.length; i++) {
      const key = localStorage.key(i);
      if (key?.startsWith(TABS_KEY_PREFIX)) tabs.push(key);
    }
    for (const key of tabs) localStorage.removeItem(key);
  } catch {
    // nothing more to remove
  }
}

export function productOf(org: Org | null | undefined): "business" | "teams" {
  return org?.product === "business" ? "business" : "teams";
}
