// Who a bold handle names and where its card goes. Pure rules.

import type { Agent } from "../core/dashboardRules";
import { normaliseHandle, type SkillSet } from "../skills/skillSetRules";

export const CARD_WIDTH_PX = 264;
export const CARD_EDGE_PX = 8;
export const CARD_GAP_PX = 6;

export type HandleTarget =
  | { kind: "agent"; agent: Agent }
  | { kind: "skill_set"; set: SkillSet }
  | { kind: "nobody"; handle: string };

/** The agent (by id, then by username) or skill set (by handle) a handle names. */
export function resolveHandle(
  handle: string,
  agents: readonly Agent[],
  skillSets: readonly SkillSet[],
): HandleTarget {
  const wanted = normaliseHandle(handle);
  const byId = agents.find((a) => a.agent_id.toLowerCase() === wanted);
  if (byId) return { kind: "agent", agent: byId };
  const byName = agents.find((a) => (a.username ?? "").toLowerCase() === wanted);
  if (byName) return { kind: "agent", agent: byName };
  const set = skillSets.find((s) => s.handle !== undefined && normaliseHandle(s.handle) === wanted);
  if (set) return { kind: "skill_set", set };
  return { kind: "nobody", handle: wanted };
}

export interface Box {
  left: number;
  top: number;
  bottom: number;
}

/**
 * The card's place in page units: below the trigger, or above it when it
 * would run within 8 px of the window's bottom and fits above; kept 8 px
 * from both window edges. Window and trigger are in device pixels; `zoom`
 * is the page's zoom factor.
 */
export function placeCard(
  trigger: Box,
  cardHeight: number,
  windowSize: { width: number; height: number },
  zoom: number,
): { left: number; top: number } {
  const z = zoom > 0 ? zoom : 1;
  const width = windowSize.width / z;
  const height = windowSize.height / z;
  const left = Math.max(
    CARD_EDGE_PX,
    Math.min(trigger.left / z, width - CARD_WIDTH_PX - CARD_EDGE_PX),
  );
  const below = trigger.bottom / z + CARD_GAP_PX;
  const above = trigger.top / z - CARD_GAP_PX - cardHeight;
  const runsOff = below + cardHeight > height - CARD_EDGE_PX;
  return { left, top: runsOff && above >= CARD_EDGE_PX ? above : below };
}

/** Up to `limit` agents, online ones first, and how many more there are. */
export function cardAgentRows<T extends { agent_id: string }>(
  agents: readonly T[],
  online: ReadonlySet<string>,
  limit = 5,
): { rows: T[]; more: number } {
  const sorted = [
    ...agents.filter((a) => online.has(a.agent_id)),
    ...agents.filter((a) => !online.has(a.agent_id)),
  ];
  return { rows: sorted.slice(0, limit), more: Math.max(0, sorted.length - limit) };
}
