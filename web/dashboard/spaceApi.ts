// The app backend's organisation, people and invitation calls. They never
// raise for a status: each answers whether it succeeded, the status and the
// body, and the screen reads `error` from the body itself.

import { readJsonCopy } from "../core/apiError";
import { appFetch } from "../core/appFetch";
import { pathSegment } from "../core/engineJson";
import type { Org } from "../core/sessionKeys";
import { isOrgRole, type OrgRole } from "./orgRoles";

export interface Answer {
  ok: boolean;
  status: number;
  body: Record<string, unknown>;
}

async function call(url: string, method: string, payload?: unknown): Promise<Answer> {
  const init: RequestInit = { method };
  if (payload !== undefined) {
    init.headers = { "Content-Type": "application/json" };
    init.body = JSON.stringify(payload);
  }
  const res = await appFetch(url, init);
  const body = await readJsonCopy(res);
  return {
    ok: res.ok,
    status: res.status,
    body:
      body && typeof body === "object" && !Array.isArray(body)
        ? (body as Record<string, unknown>)
        : {},
  };
}

/** The body's `error` text, else the fallback. */
export function errorText(answer: Answer, fallback: string): string {
  const error = answer.body.error;
  return typeof error === "string" && error !== "" ? error : fallback;
}

function readOrg(value: unknown): Org | null {
  if (!value || typeof value !== "object") return null;
  const v = value as Record<string, unknown>;
  return typeof v.id === "number" && typeof v.name === "string" && typeof v.space_id === "string"
    ? (v as Org)
    : null;
}

export function readOrgs(value: unknown): Org[] | null {
  return Array.isArray(value) ? value.flatMap((o) => readOrg(o) ?? []) : null;
}

export interface OrgAnswer extends Answer {
  org: Org | null;
  orgs: Org[] | null;
}

async function orgCall(method: string, payload?: unknown): Promise<OrgAnswer> {
  const answer = await call("/api/orgs", method, payload);
  return { ...answer, org: readOrg(answer.body.org), orgs: readOrgs(answer.body.orgs) };
}

export const fetchOrgs = () => orgCall("GET");
export const patchOrg = (fields: { name: string } | { product: "teams" | "business" }) =>
  orgCall("PATCH", fields);
export const deleteOrg = () => call("/api/orgs", "DELETE");

/** The message of an organisation answer that belongs to another one (switched in another tab). */
export const OTHER_ORG_MESSAGE = "Your active space changed in another tab. Reload.";

/**
 * The backend's current organisation of this session ("/api/me"), which the
 * calls without an organisation id (deletion, mode change) act on.
 */
export async function fetchSessionOrg(): Promise<OrgAnswer> {
  const answer = await call("/api/me", "GET");
  return { ...answer, org: readOrg(answer.body.org), orgs: null };
}

/** Whether the backend's current organisation is `orgId`: "same", "other", or "unknown" when it did not say. */
export async function checkSessionOrg(orgId: number): Promise<"same" | "other" | "unknown"> {
  const answer = await fetchSessionOrg();
  if (!answer.ok) return "unknown";
  return answer.org?.id === orgId ? "same" : "other";
}

export interface Invite {
  id: string;
  email: string;
  role: string;
  expires_at: string;
}

function readInvite(value: unknown): Invite | null {
  if (!value || typeof value !== "object") return null;
  const v = value as Record<string, unknown>;
  if (typeof v.id !== "string" || typeof v.email !== "string") return null;
  return {
    id: v.id,
    email: v.email,
    role: typeof v.role === "string" ? v.role : "",
    expires_at: typeof v.expires_at === "string" ? v.expires_at : "",
  };
}

export async function fetchInvites(): Promise<Answer & { invites: Invite[] }> {
  const answer = await call("/api/invites", "GET");
  const list = Array.isArray(answer.body.invites) ? answer.body.invites : [];
  return { ...answer, invites: list.flatMap((i) => readInvite(i) ?? []) };
}

export const sendInvite = (email: string, role: OrgRole) =>
  call("/api/invites", "POST", { email, role });
export const cancelInvite = (inviteId: string) =>
  call("/api/invites", "DELETE", { invite_id: inviteId });

export interface PersonRole {
  /** An organisation role, or (when asked for) any role text the backend gives; null for none. */
  role: string | null;
  email: string | null;
}

/**
 * Roles and e-mail addresses of the space's members, by agent id. Roles other
 * than the organisation's three read as none unless `anyRole` keeps them.
 */
export async function fetchPeopleRoles({ anyRole = false } = {}): Promise<
  Answer & { people: Map<string, PersonRole> }
> {
  const answer = await call("/api/agents", "GET");
  const people = new Map<string, PersonRole>();
  const list = Array.isArray(answer.body.agents) ? answer.body.agents : [];
  for (const item of list) {
    if (!item || typeof item !== "object") continue;
    const v = item as Record<string, unknown>;
    if (typeof v.agent_id !== "string") continue;
    people.set(v.agent_id, {
      role:
        isOrgRole(v.role) || (anyRole && typeof v.role === "string" && v.role !== "")
          ? (v.role as string)
          : null,
      email: typeof v.linked_user_email === "string" ? v.linked_user_email : null,
    });
  }
  return { ...answer, people };
}

export const patchAgent = (agentId: string, fields: { name?: string; username?: string }) =>
  call(`/api/agents/${pathSegment(agentId)}`, "PATCH", fields);

/** Renames the member's own agent; sent to the app origin with an engine-style path. */
export const patchOwnName = (space: string, agentId: string, name: string) =>
  call(`/v1/spaces/${pathSegment(space)}/agents/${pathSegment(agentId)}`, "PATCH", { name });
