// Who may be invited to a room, and with which roles.

export interface Invite {
  agent_id: string;
  role: string;
}

export const ROLE_LABELS: Record<string, string> = {
  owner: "Owner",
  admin: "Admin",
  member: "Member",
  readonly: "Read only",
};

/** The roles a member with this effective room role may hand out. */
export function grantableRoles(myRole: string | null | undefined): string[] {
  if (myRole === "owner") return ["admin", "member", "readonly"];
  if (myRole === "admin") return ["member", "readonly"];
  return [];
}

/** The space's members that are not revoked and not in the room yet. */
export function inviteCandidates<A extends { agent_id: string; revoked_at?: string | null }>(
  agents: readonly A[],
  currentMembers: readonly string[],
): A[] {
  const inRoom = new Set(currentMembers);
  return agents.filter((agent) => !agent.revoked_at && !inRoom.has(agent.agent_id));
}

/** The engine's reason for a failed batch: `error.message`, else `error`. */
export function inviteErrorText(body: unknown): string {
  if (body && typeof body === "object" && "error" in body) {
    const error = (body as { error: unknown }).error;
    if (error && typeof error === "object" && "message" in error) {
      const message = (error as { message: unknown }).message;
      if (typeof message === "string" && message !== "") return message;
    }
    if (typeof error === "string" && error !== "") return error;
  }
  return "Failed to invite members";
}
