// The template editor's calls: a skill set of the space read into drafts
// (each skill's prompt at the version the set pins, else the current one),
// and the save of a template.

import type { RoomListEntry } from "../core/dashboardRules";
import { isObject, isText } from "../core/jsonValues";
import { marketplaceApi } from "./marketplaceApi";
import type { MarketplaceTemplate } from "./marketplaceRules";
import { getSkillPrompt, getSkillVersionText, VERSION_TEXT_LENGTH } from "./skillApi";
import { getSkillSet } from "./skillSetApi";
import {
  emptySkillDraft,
  isCutPreview,
  templateBody,
  type SkillDraft,
  type TemplateForm,
} from "./templatePageRules";

const SILENT = { silent: true };

export interface ImportedSet {
  name: string;
  description: string;
  skills: SkillDraft[];
}

/** The kind's own field, else that of its `skill` part. */
function kindField(room: RoomListEntry | undefined, key: string): unknown {
  const kind = room?.kind;
  if (!kind) return undefined;
  if (kind[key] !== undefined) return kind[key];
  return isObject(kind.skill) ? kind.skill[key] : undefined;
}

async function promptOf(space: string, skill: string, pin: number | null): Promise<string> {
  if (pin !== null) {
    const text = await getSkillVersionText(space, skill, pin, SILENT);
    if (text === null) throw new Error("The pinned version is gone");
    // A text as long as the preview asked for may go on: never take it cut short.
    if (isCutPreview(text, VERSION_TEXT_LENGTH)) throw new Error("The pinned version is too long");
    return text;
  }
  return (await getSkillPrompt(space, skill, SILENT))?.content ?? "";
}

/** Reads a set and all its prompts at once; throws when any of them can't be read whole. */
export async function importSkillSet(
  space: string,
  setId: string,
  skillRooms: readonly RoomListEntry[],
): Promise<ImportedSet> {
  const set = await getSkillSet(space, setId, SILENT);
  const rooms = new Map(skillRooms.map((r) => [r.room_id, r]));
  const prompts = await Promise.all(set.skills.map((ref) => promptOf(space, ref.room_id, ref.pin)));
  const skills = set.skills.map((ref, i): SkillDraft => {
    const room = rooms.get(ref.room_id);
    const description = kindField(room, "description");
    const triggers = kindField(room, "trigger_patterns");
    return {
      name: ref.name || room?.name || "",
      description: isText(description) ? description : "",
      body: prompts[i]!,
      triggers: Array.isArray(triggers) ? triggers.filter(isText).join("\n") : "",
      required: ref.required,
    };
  });
  return {
    name: set.name,
    description: set.description,
    skills: skills.length > 0 ? skills : [emptySkillDraft()],
  };
}

/** Creates the template, or updates the one with `id`; answers the saved template. */
export function saveTemplate(id: string | null, form: TemplateForm): Promise<MarketplaceTemplate> {
  const body = templateBody(form);
  return id === null ? marketplaceApi.create(body) : marketplaceApi.update(id, body);
}
