import { useEffect, useState } from "react";
import { appFetch } from "../core/appFetch";
import { readJsonCopy } from "../core/apiError";
import { useAuthActions, useAuthStateOptional } from "../core/AuthProvider";
import { isOrgRole, type OrgRole } from "./orgRoles";

// One "/api/me" question per session token, shared by every caller; an answer
// without a role is dropped so that the next caller asks again.
const pending = new Map<string, Promise<OrgRole | null>>();
// Session tokens whose role was already written into the session's organisation.
const writtenBack = new Set<string>();

function roleFromMe(body: unknown): OrgRole | null {
  if (!body || typeof body !== "object") return null;
  const { org, membership } = body as { org?: { role?: unknown }; membership?: { role?: unknown } };
  if (isOrgRole(org?.role)) return org.role;
  if (isOrgRole(membership?.role)) return membership.role;
  return null;
}

export function askOrgRole(sessionToken: string): Promise<OrgRole | null> {
  let ask = pending.get(sessionToken);
  if (!ask) {
    ask = appFetch("/api/me")
      .then(async (res) => (res.ok ? roleFromMe(await readJsonCopy(res)) : null))
      .catch(() => null)
      .then((role) => {
        if (role === null) pending.delete(sessionToken);
        return role;
      });
    pending.set(sessionToken, ask);
  }
  return ask;
}

/** Forgets the shared answers (tests and sign-out). */
export function clearOrgRoleCache(): void {
  pending.clear();
  writtenBack.clear();
}

/** The member's role in the current organisation; null until it is known. */
export function useOrgRole(): OrgRole | null {
  const session = useAuthStateOptional();
  const actions = useAuthActionsOptional();
  const org = session?.org ?? null;
  const stored = isOrgRole(org?.role) ? org.role : null;
  const sessionToken = session?.sessionToken ?? null;
  const [asked, setAsked] = useState<{ token: string; role: OrgRole } | null>(null);

  useEffect(() => {
    if (stored || !sessionToken) return;
    let live = true;
    void askOrgRole(sessionToken).then((role) => {
      if (!live || role === null) return;
      setAsked({ token: sessionToken, role });
      if (!writtenBack.has(sessionToken) && org && actions) {
        writtenBack.add(sessionToken);
        actions.updateOrg({ ...org, role });
      }
    });
    return () => {
      live = false;
    };
  }, [stored, sessionToken, org, actions]);

  if (stored) return stored;
  return asked && asked.token === sessionToken ? asked.role : null;
}

function useAuthActionsOptional() {
  try {
    return useAuthActions();
  } catch {
    return null;
  }
}
