// Saving a skill: a new prompt version when the text changed, then the
// room's metadata, then the prompt and versions as the engine now reports
// them. The baseline moves as soon as the version is posted, so a retry
// after a failed metadata change posts no second copy.

import { withFriendlyMessage } from "../core/engineJson";
import { patchRoom } from "../core/roomCalls";
import { getSkillPrompt, listSkillVersions, postSkillVersion, type SkillVersion } from "./skillApi";
import {
  PINNED_SAVE_NOTE,
  promptAfterSave,
  roomAfterSave,
  skillSavePlan,
  type PromptState,
  type SkillFields,
  type SkillRoom,
} from "./skillEditorRules";

export interface SkillSaveOutcome {
  prompt: PromptState;
  room: SkillRoom;
  /** The fresh version list, when the save went through. */
  versions: SkillVersion[] | null;
  error: string | null;
  note: string | null;
}

/** The error's own message, or `text` in place of a bare "Error <status>" (or none). */
export const friendlyText = (error: unknown, text: string): string => {
  const friendly = withFriendlyMessage(error, text);
  return friendly instanceof Error && friendly.message !== "" ? friendly.message : text;
};

const quietly = <T>(call: Promise<T>, fallback: T): Promise<T> => call.catch(() => fallback);

export async function saveSkill(
  space: string,
  fields: SkillFields,
  room: SkillRoom,
  prompt: PromptState,
): Promise<SkillSaveOutcome> {
  const plan = skillSavePlan(fields, room, prompt.baseline);
  let state = prompt;
  const fail = (error: string): SkillSaveOutcome => ({
    prompt: state,
    room,
    versions: null,
    error,
    note: null,
  });

  if (plan.version !== null) {
    try {
      await postSkillVersion(space, room.room_id, plan.version);
    } catch (error) {
      return fail(friendlyText(error, "Failed to save prompt version"));
    }
    state = { ...state, baseline: plan.version, total: state.total + 1 };
  }
  if (plan.patch !== null) {
    try {
      await patchRoom(space, room.room_id, plan.patch);
    } catch (error) {
      return fail(friendlyText(error, "Failed to save skill metadata"));
    }
  }
  const posted = plan.version !== null;
  const fresh = await quietly(getSkillPrompt(space, room.room_id, { silent: true }), null);
  const next = promptAfterSave(fields.text, posted, prompt, fresh);
  const versions = await quietly(listSkillVersions(space, room.room_id, { silent: true }), []);
  return {
    prompt: next,
    room: roomAfterSave(room, fields),
    versions,
    error: null,
    note: posted && next.pinned ? PINNED_SAVE_NOTE : null,
  };
}
