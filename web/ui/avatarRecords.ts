// Readers of the avatar record and of the "agent_update" stream event, and
// the rule that applies such an update to an agent list.

export const PHOTO_MIME_TYPES = ["image/png", "image/jpeg", "image/webp"] as const;

export interface Avatar {
  hash: string;
  mime: string;
  updated_at_ms: number;
}

export function isPhotoType(type: unknown): boolean {
  return typeof type === "string" && (PHOTO_MIME_TYPES as readonly string[]).includes(type);
}

const HASH = /^[0-9a-f]{64}$/;

/** The avatar of any value, or null when it is not an object with a valid hash and type. */
export function readAvatar(value: unknown): Avatar | null {
  if (typeof value !== "object" || value === null || Array.isArray(value)) return null;
  const v = value as Record<string, unknown>;
  if (typeof v.hash !== "string" || !HASH.test(v.hash) || !isPhotoType(v.mime)) return null;
  const at = v.updated_at_ms;
  return {
    hash: v.hash,
    mime: v.mime as string,
    updated_at_ms: typeof at === "number" && Number.isFinite(at) ? at : 0,
  };
}

export interface AgentUpdate {
  space_id: string;
  agent_id: string;
  name?: string;
  username?: string | null;
  /** Present whenever the event had the key; null means the photo was removed. */
  avatar?: Avatar | null;
}

/** The update an "agent_update" event carries, or null without a space or an agent id. */
export function readAgentUpdate(value: unknown, currentSpace: string | null): AgentUpdate | null {
  if (typeof value !== "object" || value === null || Array.isArray(value)) return null;
  const v = value as Record<string, unknown>;
  const space =
    typeof v.space_id === "string" && v.space_id !== "" ? v.space_id : (currentSpace ?? "");
  if (space === "" || typeof v.agent_id !== "string" || v.agent_id === "") return null;
  const update: AgentUpdate = { space_id: space, agent_id: v.agent_id };
  if (typeof v.name === "string" && v.name !== "") update.name = v.name;
  if (typeof v.username === "string" || v.username === null) update.username = v.username;
  if (Object.hasOwn(v, "avatar")) update.avatar = readAvatar(v.avatar);
  return update;
}

export interface UpdatableAgent {
  agent_id: string;
  name: string;
  username: string | null;
  avatar?: Avatar | null;
}

/** The list with that agent's given fields replaced; the same list when nothing differs. */
export function applyAgentUpdate<A extends UpdatableAgent>(
  agents: readonly A[],
  update: AgentUpdate,
): readonly A[] {
  const i = agents.findIndex((a) => a.agent_id === update.agent_id);
  if (i < 0) return agents;
  const agent = agents[i]!;
  const next: A = { ...agent };
  let changed = false;
  if (update.name !== undefined && update.name !== agent.name) {
    next.name = update.name;
    changed = true;
  }
  if (update.username !== undefined && update.username !== agent.username) {
    next.username = update.username;
    changed = true;
  }
  if (
    update.avatar !== undefined &&
    (update.avatar?.hash ?? null) !== (agent.avatar?.hash ?? null)
  ) {
    next.avatar = update.avatar;
    changed = true;
  }
  if (!changed) return agents;
  const copy = agents.slice();
  copy[i] = next;
  return copy;
}
