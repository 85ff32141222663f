// The member's role in the current organisation, and what each role may do.
// Stands in for the space administration's own role hook until it lands.

import { useEffect, useState } from "react";
import { appFetch } from "../core/appFetch";
import { useAuth } from "../core/AuthProvider";
import { logger } from "../core/logger";

export type OrgRole = "owner" | "admin" | "member";

/** Owners and admins manage the space; everyone else gets read-only views. */
export function canManageSpace(role: string | null | undefined): boolean {
  return role === "owner" || role === "admin";
}

/** The owner alone renames the organisation, deletes the space and invites owners. */
export function isOwner(role: string | null | undefined): boolean {
  return role === "owner";
}

function roleOf(value: unknown): string | null {
  return typeof value === "string" && value ? value : null;
}

function readMeRole(body: unknown): string | null {
  if (typeof body !== "object" || body === null) return null;
  const { org, membership } = body as { org?: { role?: unknown }; membership?: { role?: unknown } };
  return roleOf(org?.role) ?? roleOf(membership?.role);
}

// One account request per session token, shared by every caller; a request
// that yields no role is dropped so that the next caller asks again.
const pending = new Map<string, Promise<string | null>>();
const writtenBack = new Set<string>();

function fetchRole(sessionToken: string): Promise<string | null> {
  let request = pending.get(sessionToken);
  if (!request) {
    request = appFetch("/api/me")
      .then(async (answer) => (answer.ok ? readMeRole(await answer.json()) : null))
      .catch((error: unknown) => {
        logger.debug("org-role", "Role not loaded:", error);
        return null;
      })
      .then((role) => {
        if (role === null) pending.delete(sessionToken);
        return role;
      });
    pending.set(sessionToken, request);
  }
  return request;
}

/** Forgets the shared account requests (tests and sign-out). */
export function resetOrgRoleCache(): void {
  pending.clear();
  writtenBack.clear();
}

/** The member's organisation role, or null until it is known. */
export function useOrgRole(): string | null {
  const { org, sessionToken, updateOrg } = useAuth();
  const stored = roleOf(org?.role);
  const [fetched, setFetched] = useState<{ token: string; role: string } | null>(null);

  useEffect(() => {
    if (stored || !sessionToken) return;
    let current = true;
    void fetchRole(sessionToken).then((role) => {
      if (!current || role === null) return;
      setFetched({ token: sessionToken, role });
      if (org && !writtenBack.has(sessionToken)) {
        writtenBack.add(sessionToken);
        updateOrg({ ...org, role });
      }
    });
    return () => {
      current = false;
    };
  }, [stored, sessionToken, org, updateOrg]);

  if (stored) return stored;
  return fetched && fetched.token === sessionToken ? fetched.role : null;
}
