import { useEffect, useState } from "react";
import { appFetch } from "../core/appFetch";
import { readJsonCopy } from "../core/apiError";
import { useAuthActions, useAuthStateOptional } from "../core/AuthProvider";
import { registerMemoryListener } from "../core/memoryListeners";
import { isOrgRole, type OrgRole } from "./orgRoles";

// One "/api/me" question per session token and organisation, shared by every
// caller; an answer without a role is dropped so that the next caller asks
// again. Forgotten at every sign-in, organisation switch and sign-out.
const pending = new Map<string, Promise<OrgRole | null>>();
// Keys whose role was already written into the session's organisation.
const writtenBack = new Set<string>();

/** The cache key of a session token in one organisation (its space). */
export function orgRoleKey(sessionToken: string, space: string | null): string {
  return `${space ?? ""}\u0000${sessionToken}`;
}

function roleFromMe(body: unknown): OrgRole | null {
  if (!body || typeof body !== "object") return null;
  const { org, membership } = body as { org?: { role?: unknown }; membership?: { role?: unknown } };
  if (isOrgRole(org?.role)) return org.role;
  if (isOrgRole(membership?.role)) return membership.role;
  return null;
}

export function askOrgRole(key: string): Promise<OrgRole | null> {
  let ask = pending.get(key);
  if (!ask) {
    ask = appFetch("/api/me")
      .then(async (res) => (res.ok ? roleFromMe(await readJsonCopy(res)) : null))
      .catch(() => null)
      .then((role) => {
        if (role === null) pending.delete(key);
        return role;
      });
    pending.set(key, ask);
  }
  return ask;
}

/** Forgets the shared answers. */
export function clearOrgRoleCache(): void {
  pending.clear();
  writtenBack.clear();
}

registerMemoryListener({ signIn: clearOrgRoleCache, signOut: clearOrgRoleCache });

/** The member's role in the current organisation; null until it is known. */
export function useOrgRole(): OrgRole | null {
  const session = useAuthStateOptional();
  const actions = useAuthActionsOptional();
  const org = session?.org ?? null;
  const stored = isOrgRole(org?.role) ? org.role : null;
  const sessionToken = session?.sessionToken ?? null;
  const key = sessionToken ? orgRoleKey(sessionToken, session?.space ?? null) : null;
  const [asked, setAsked] = useState<{ key: string; role: OrgRole } | null>(null);

  useEffect(() => {
    if (stored || !key) return;
    let live = true;
    void askOrgRole(key).then((role) => {
      if (!live || role === null) return;
      setAsked({ key, role });
      if (!writtenBack.has(key) && org && actions) {
        writtenBack.add(key);
        actions.updateOrg({ ...org, role });
      }
    });
    return () => {
      live = false;
    };
  }, [stored, key, org, actions]);

  if (stored) return stored;
  return asked && asked.key === key ? asked.role : null;
}

function useAuthActionsOptional() {
  try {
    return useAuthActions();
  } catch {
    return null;
  }
}
