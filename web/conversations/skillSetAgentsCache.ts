// The agents that carry a skill set, per space and set, kept 60 s; one
// request in flight is shared, and a failed load keeps the list loaded before.

import { roomCacheKey, TtlCache } from "../core/ttlCache";
import { listSkillSetAgents } from "../skills/skillSetApi";
import type { SkillSetAgent } from "../skills/skillSetRules";

const cache = new TtlCache<SkillSetAgent[]>();
const lastLoaded = new Map<string, SkillSetAgent[]>();

export async function loadSkillSetAgents(space: string, set: string): Promise<SkillSetAgent[]> {
  const key = roomCacheKey(space, set);
  try {
    const list = await cache.load(key, () => listSkillSetAgents(space, set, { silent: true }));
    lastLoaded.set(key, list);
    return list;
  } catch (error) {
    const previous = lastLoaded.get(key);
    if (previous) return previous;
    throw error;
  }
}

export function clearSkillSetAgentsCache(): void {
  cache.clear();
  lastLoaded.clear();
}
