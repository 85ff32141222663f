// Pure rules of the home page's People tab: who is listed, how roles read,
// which actions a row offers, and what the last invitation answered.

import type { Agent } from "../core/dashboardRules";
import { canManageSpace, invitableRoles, type OrgRole } from "../dashboard/orgRoles";

/** The space's people (members of type "user"): the member first, the rest in store order. */
export function peopleOf(agents: readonly Agent[], me: string | null): Agent[] {
  const people = agents.filter((a) => a.agent_type === "user");
  const mine = people.filter((a) => a.agent_id === me);
  return [...mine, ...people.filter((a) => a.agent_id !== me)];
}

const ROLE_LABELS: Readonly<Record<string, string>> = {
  owner: "Owner",
  admin: "Admin",
  member: "Member",
};

/** The label of an organisation role; any other value reads as it comes, none as "Not joined". */
export function roleLabel(role: string | null | undefined): string {
  if (role === null || role === undefined || role === "") return "Not joined";
  return ROLE_LABELS[role] ?? role;
}

/** The line under the invite dialog's role choice. */
export const INVITE_ROLE_DESCRIPTIONS: Readonly<Record<OrgRole, string>> = {
  owner: "Full control, including settings and roles",
  admin: "Can invite and remove users and manage agents",
  member: "Can chat in channels",
};

/**
 * The roles the invite dialog lets the member choose; an empty list means no
 * choice at all, and the invitation goes out as "member".
 */
export function inviteRoleChoice(role: unknown): readonly OrgRole[] {
  const roles = invitableRoles(role);
  return roles.length > 1 ? roles : [];
}

export type PersonAction = "mandate" | "attach" | "regenerate" | "revoke" | "delete";

export interface PersonActionInput {
  /** The row is the signed-in member's own. */
  me: boolean;
  revoked: boolean;
  mandatesSupported: boolean;
  /** The viewer's organisation role. */
  viewerRole: unknown;
}

/**
 * The actions of a person's row, in their order. The token actions hand out
 * or end a person's live credential, so only owners and admins get them.
 */
export function personActions(input: PersonActionInput): PersonAction[] {
  const manages = canManageSpace(input.viewerRole);
  const actions: PersonAction[] = [];
  if (input.mandatesSupported) actions.push("mandate");
  if (input.mandatesSupported && manages && !input.revoked) actions.push("attach");
  if (manages && !input.revoked) actions.push("regenerate");
  if (manages && !input.revoked && !input.me) actions.push("revoke");
  if (manages && !input.me) actions.push("delete");
  return actions;
}

export interface InviteResult {
  email: string;
  email_sent: boolean;
  invite_url: string | null;
}

/** What a successful invitation answered: `email_sent` is true unless the answer says otherwise. */
export function inviteResultOf(email: string, body: Record<string, unknown>): InviteResult {
  const url = body.invite_url;
  return {
    email,
    email_sent: typeof body.email_sent === "boolean" ? body.email_sent : true,
    invite_url: typeof url === "string" && url !== "" ? url : null,
  };
}

/** A local date for a time the browser can parse, else `fallback`. */
export function localDateOf(value: string | number | null | undefined, fallback: string): string {
  if (value === null || value === undefined || value === "") return fallback;
  const at = typeof value === "number" ? (value < 1e12 ? value * 1000 : value) : Date.parse(value);
  return Number.isNaN(at) ? fallback : new Date(at).toLocaleDateString();
}
