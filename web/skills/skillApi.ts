// The engine's skill calls: the current prompt, the version list, one
// version's full text, the pinned version and the creation of a skill room.

import { engineJson, jsonInit, pathSegment as seg } from "../core/engineJson";
import type { EngineRequestOptions } from "../core/engineClient";
import { isNumber, isObject, isText } from "../core/jsonValues";

/** The active prompt of a skill. */
export interface SkillPrompt {
  content: string;
  version_index: number;
  total_versions: number;
  is_pinned: boolean;
}

/** One prompt version; `index` is what a pin holds. */
export interface SkillVersion {
  index: number;
  active: boolean;
  created_at_ms: number;
  preview: string;
}

const skillPath = (space: string, skill: string) => `/v1/spaces/${seg(space)}/skills/${seg(skill)}`;

export function readSkillPrompt(value: unknown): SkillPrompt | null {
  if (!isObject(value) || !isText(value.content)) return null;
  return {
    content: value.content,
    version_index: isNumber(value.version_index) ? value.version_index : 0,
    total_versions: isNumber(value.total_versions) ? value.total_versions : 0,
    is_pinned: value.is_pinned === true,
  };
}

export function readSkillVersion(value: unknown): SkillVersion | null {
  if (!isObject(value) || !isNumber(value.index)) return null;
  return {
    index: value.index,
    active: value.active === true,
    created_at_ms: isNumber(value.created_at_ms) ? value.created_at_ms : 0,
    preview: isText(value.preview) ? value.preview : "",
  };
}

function versionsOf(answer: unknown): SkillVersion[] {
  const list = Array.isArray(answer)
    ? answer
    : isObject(answer) && Array.isArray(answer.versions)
      ? answer.versions
      : [];
  return list.map(readSkillVersion).filter((v): v is SkillVersion => v !== null);
}

export async function getSkillPrompt(
  space: string,
  skill: string,
  opts?: EngineRequestOptions,
): Promise<SkillPrompt | null> {
  return readSkillPrompt(await engineJson(`${skillPath(space, skill)}/prompt`, opts));
}

export async function listSkillVersions(
  space: string,
  skill: string,
  opts?: EngineRequestOptions,
): Promise<SkillVersion[]> {
  return versionsOf(await engineJson(`${skillPath(space, skill)}/versions`, opts));
}

/** How many characters of each version `getSkillVersionText` asks the engine for. */
export const VERSION_TEXT_LENGTH = 50000;

/**
 * The text of one version, or null when the engine lists no such version. It
 * is read through a preview of `VERSION_TEXT_LENGTH` characters: a text that
 * long may have been cut.
 */
export async function getSkillVersionText(
  space: string,
  skill: string,
  index: number,
  opts?: EngineRequestOptions,
): Promise<string | null> {
  const answer = await engineJson(
    `${skillPath(space, skill)}/versions?preview_length=${VERSION_TEXT_LENGTH}&limit=500`,
    opts,
  );
  return versionsOf(answer).find((v) => v.index === index)?.preview ?? null;
}

/** Pins a version (its index), or unpins with null so the newest is active. */
export async function setActiveSkillVersion(
  space: string,
  skill: string,
  version: number | null,
  opts?: EngineRequestOptions,
): Promise<void> {
  await engineJson(`${skillPath(space, skill)}/active-version`, jsonInit("PUT", { version }, opts));
}

/** Posts the whole prompt as a message of the skill room; the engine makes it a version. */
export async function postSkillVersion(space: string, skill: string, text: string): Promise<void> {
  await engineJson(
    `/v1/spaces/${seg(space)}/rooms/${seg(skill)}/messages`,
    jsonInit("POST", { message_id: crypto.randomUUID(), parts: [{ kind: "text", text }] }),
  );
}

export interface NewSkill {
  name: string;
  description: string;
  trigger_patterns: readonly string[];
}

export function createSkillRoom(
  space: string,
  { name, description, trigger_patterns }: NewSkill,
  opts?: EngineRequestOptions,
): Promise<unknown> {
  const patterns = trigger_patterns.filter((p) => p !== "");
  const body: Record<string, unknown> = {
    name,
    room_type: "skill",
    skill: { ...(patterns.length > 0 ? { trigger_patterns: patterns } : {}), status: "draft" },
  };
  if (description !== "") body.description = description;
  return engineJson(`/v1/spaces/${seg(space)}/rooms`, jsonInit("POST", body, opts));
}
