// The skill sets each agent follows, as the dashboard store keeps them: the
// summary record and its reader, and the engine calls that list them. The
// skills area builds its own calls on the same records.

import type { EngineRequestOptions } from "./engineClient";
import { engineJson, pathSegment as seg } from "./engineJson";
import { isNumber, isObject, isText } from "./jsonValues";

/** One set attached to one agent. */
export interface MandateSummary {
  set_id: string;
  name: string;
  revision: number;
  position: number;
  status?: string;
}

/** The list of a list answer: a bare array, or the array under `key`; anything else is empty. */
export function listOf(answer: unknown, key: string): unknown[] {
  if (Array.isArray(answer)) return answer;
  if (isObject(answer) && Array.isArray(answer[key])) return answer[key];
  return [];
}

/** A summary record, or null; `place` is its place in the answer (the position when it has none). */
export function readMandateSummary(value: unknown, place: number): MandateSummary | null {
  if (!isObject(value)) return null;
  const id = [value.set_id, value.id].find(isText);
  if (id === undefined) return null;
  const summary: MandateSummary = {
    set_id: id,
    name: isText(value.name) ? value.name : id,
    revision: isNumber(value.revision) ? value.revision : 0,
    position: isNumber(value.position) ? value.position : place,
  };
  if (typeof value.status === "string") summary.status = value.status;
  return summary;
}

/** The summaries of a list, records that fail dropped, sorted by position (stable). */
export function readMandateSummaries(list: readonly unknown[]): MandateSummary[] {
  return list
    .map(readMandateSummary)
    .filter((s): s is MandateSummary => s !== null)
    .sort((a, b) => a.position - b.position);
}

const spacePath = (space: string) => `/v1/spaces/${seg(space)}`;

/** The skill-set collection, unread: the store asks it once per space whether mandates exist. */
export async function probeSkillSets(space: string, opts?: EngineRequestOptions): Promise<void> {
  await engineJson(`${spacePath(space)}/skill-sets`, opts);
}

export async function listAgentSkillSets(
  space: string,
  agent: string,
  opts?: EngineRequestOptions,
): Promise<MandateSummary[]> {
  const answer = await engineJson(`${spacePath(space)}/agents/${seg(agent)}/skill-sets`, opts);
  return readMandateSummaries(listOf(answer, "skill_sets"));
}

/** Every agent's summaries at once, from the answer's `agents` object. */
export async function listAllAgentSkillSets(
  space: string,
  opts?: EngineRequestOptions,
): Promise<Record<string, MandateSummary[]>> {
  const answer = await engineJson(`${spacePath(space)}/agent-skill-sets`, opts);
  const agents = isObject(answer) && isObject(answer.agents) ? answer.agents : {};
  const out: Record<string, MandateSummary[]> = {};
  for (const [agent, value] of Object.entries(agents))
    out[agent] = readMandateSummaries(listOf(value, "skill_sets"));
  return out;
}
