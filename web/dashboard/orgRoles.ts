// Who may do what in an organisation, and the rules for names and handles.
// Owners and admins manage the space; some actions are the owner's alone.

export type OrgRole = "owner" | "admin" | "member";

export const ORG_ROLES: readonly OrgRole[] = ["owner", "admin", "member"];

export const ORG_ROLE_LABELS: Readonly<Record<OrgRole, string>> = {
  owner: "Owner",
  admin: "Admin",
  member: "Member",
};

export const ROLE_DESCRIPTIONS: Readonly<Record<OrgRole, string>> = {
  owner: "Full control, including settings and roles",
  admin: "Can invite and remove people and manage agents",
  member: "Can chat in channels",
};

export const DISPLAY_NAME_MAX = 128;
export const USERNAME_MAX = 40;

export function isOrgRole(value: unknown): value is OrgRole {
  return typeof value === "string" && (ORG_ROLES as readonly string[]).includes(value);
}

export function canManageSpace(role: unknown): boolean {
  return role === "owner" || role === "admin";
}

/** Owners may rename anyone and change their photo; admins only agents. */
export function canEditAgent(
  role: unknown,
  agent: { agent_type?: unknown } | null | undefined,
): boolean {
  if (role === "owner") return true;
  return role === "admin" && agent?.agent_type === "bot";
}

/** The roles an inviter may hand out: none means they manage nobody on the People tab. */
export function invitableRoles(role: unknown): readonly OrgRole[] {
  if (role === "owner") return ORG_ROLES;
  if (role === "admin") return ["admin", "member"];
  return [];
}

/** The message for a handle that breaks the rule, or null for a good one. */
export function usernameProblem(handle: string): string | null {
  if (handle.length < 2 || handle.length > USERNAME_MAX) return "Username must be 2-40 characters";
  if (!/^[a-z0-9](?:[a-z0-9-]*[a-z0-9])?$/.test(handle)) {
    return "Username must be lowercase letters, numbers, and hyphens (no leading/trailing hyphens)";
  }
  if (handle.includes("--")) return "Username cannot contain consecutive hyphens";
  return null;
}
