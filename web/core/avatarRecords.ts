// Readers of the avatar record and of the "agent_update" stream event, and
// the rule that applies such an update to an agent list. The stream reads
// the events with these, the dashboard store applies them, and the photo
// store and the avatar editor share the accepted image types.

import { isNumber, isObject, isText } from "./jsonValues";

export const PHOTO_MIME_TYPES = ["image/png", "image/jpeg", "image/webp"] as const;

export type PhotoMimeType = (typeof PHOTO_MIME_TYPES)[number];

export interface Avatar {
  hash: string;
  /** One of `PHOTO_MIME_TYPES` (the reader drops any other). */
  mime: string;
  updated_at_ms: number;
}

export function isPhotoType(type: unknown): type is PhotoMimeType {
  return typeof type === "string" && (PHOTO_MIME_TYPES as readonly string[]).includes(type);
}

const HASH = /^[0-9a-f]{64}$/;

/** The avatar of any value, or null when it is not an object with a valid hash and type. */
export function readAvatar(value: unknown): Avatar | null {
  if (!isObject(value)) return null;
  if (typeof value.hash !== "string" || !HASH.test(value.hash) || !isPhotoType(value.mime))
    return null;
  const at = value.updated_at_ms;
  return { hash: value.hash, mime: value.mime, updated_at_ms: isNumber(at) ? at : 0 };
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
  if (!isObject(value)) return null;
  const space = isText(value.space_id) ? value.space_id : currentSpace;
  if (!isText(space) || !isText(value.agent_id)) return null;
  const update: AgentUpdate = { space_id: space, agent_id: value.agent_id };
  if (isText(value.name)) update.name = value.name;
  if (typeof value.username === "string" || value.username === null)
    update.username = value.username;
  if (Object.hasOwn(value, "avatar")) update.avatar = readAvatar(value.avatar);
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

/** The photo hashes the previous list used and the next one no longer does. */
export function droppedAvatarHashes(
  previous: readonly UpdatableAgent[],
  next: readonly UpdatableAgent[],
): string[] {
  const kept = new Set<string>();
  for (const agent of next) if (agent.avatar) kept.add(agent.avatar.hash);
  const dropped = new Set<string>();
  for (const agent of previous)
    if (agent.avatar && !kept.has(agent.avatar.hash)) dropped.add(agent.avatar.hash);
  return [...dropped];
}
