// The managed settings form of one agent: its values loaded from the agent
// and the overview, how a change of key moves the model, whether it may be
// saved, the patch a save sends, and the model hints. Plain functions.

import type { AgentPatch } from "./managedApi";
import type { LlmKey, ManagedAgent, ManagedOverview, ModelCatalog } from "./managedRecords";
import {
  isValidModelOverride,
  modelDisplayName,
  PREFERRED_DEFAULT_MODEL,
  preferredDefaultModel,
} from "./managedRules";

export interface SettingsValues {
  budget: string;
  allowBotTriggers: boolean;
  browser: boolean;
  /** Named-key servers: the chosen key's label, "" for the service's own model access. */
  keyId: string;
  /** Single-key servers: the agent runs on the stored key. */
  ownKey: boolean;
  model: string;
}

export interface LoadedSettings {
  values: SettingsValues;
  /** The agent's own model ("auto" when it has none). */
  loadedModel: string;
}

/** The server names its keys (the overview lists `llm_keys`). */
export const hasNamedKeys = (overview: ManagedOverview): boolean => overview.llm_keys !== undefined;

/** The keys a "Runs on" choice offers: the named keys, else the single key, else none. */
export function settingsKeys(overview: ManagedOverview): LlmKey[] {
  if (overview.llm_keys) return overview.llm_keys;
  return overview.llm_key ? [overview.llm_key] : [];
}

export function usesOwnKey(values: SettingsValues, overview: ManagedOverview): boolean {
  return hasNamedKeys(overview) ? values.keyId !== "" : values.ownKey;
}

export function loadSettings(agent: ManagedAgent, overview: ManagedOverview): LoadedSettings {
  const keys = settingsKeys(overview);
  let keyId = "";
  if (hasNamedKeys(overview)) {
    if (agent.llm_key_id !== undefined) keyId = agent.llm_key_id ?? "";
    else if (agent.use_space_llm_key && keys.length > 0) keyId = keys[0]!.key_id ?? "";
  }
  const loadedModel = agent.model ?? "auto";
  const values: SettingsValues = {
    budget: String(agent.max_run_cost_usd),
    allowBotTriggers: agent.allow_bot_triggers,
    browser: agent.browser ?? false,
    keyId,
    ownKey: !hasNamedKeys(overview) && agent.use_space_llm_key === true,
    model: loadedModel,
  };
  const preferred = preferredDefaultModel(overview.models);
  if (!usesOwnKey(values, overview) && loadedModel === "auto" && preferred) {
    values.model = preferred;
  }
  return { values, loadedModel };
}

/** The model after the key changed to `ownKey` (true: an own key, false: the service's models). */
export function modelAfterKeyChange(
  model: string,
  ownKey: boolean,
  catalog: ModelCatalog | null | undefined,
): string {
  if (ownKey) return model === PREFERRED_DEFAULT_MODEL ? "auto" : model;
  if (model !== "auto" && catalog?.models.includes(model)) return model;
  return preferredDefaultModel(catalog) ?? "auto";
}

export function sameSettings(a: SettingsValues, b: SettingsValues): boolean {
  return (
    a.budget === b.budget &&
    a.allowBotTriggers === b.allowBotTriggers &&
    a.browser === b.browser &&
    a.keyId === b.keyId &&
    a.ownKey === b.ownKey &&
    a.model === b.model
  );
}

/** The budget as typed, when it is a number above 0; else null. */
export function budgetValue(text: string): number | null {
  if (text.trim() === "") return null;
  const value = Number(text);
  return Number.isFinite(value) && value > 0 ? value : null;
}

/** The typed model is refused (only where an own key is used and the field is a text). */
export function modelRefused(values: SettingsValues, overview: ManagedOverview): boolean {
  return usesOwnKey(values, overview) && !isValidModelOverride(values.model);
}

export function canSaveSettings(
  values: SettingsValues,
  overview: ManagedOverview,
  saving: boolean,
): boolean {
  return !saving && budgetValue(values.budget) !== null && !modelRefused(values, overview);
}

/** The patch of a save: the budget always, the rest only where changed. */
export function settingsPatch(
  values: SettingsValues,
  snapshot: SettingsValues,
  loadedModel: string,
  agent: ManagedAgent,
  overview: ManagedOverview,
): AgentPatch {
  const patch: AgentPatch = { max_run_cost_usd: budgetValue(values.budget) ?? 0 };
  if (values.allowBotTriggers !== snapshot.allowBotTriggers) {
    patch.allow_bot_triggers = values.allowBotTriggers;
  }
  if (agent.browser !== undefined && values.browser !== snapshot.browser) {
    patch.browser = values.browser;
  }
  if (hasNamedKeys(overview)) {
    if (values.keyId !== snapshot.keyId)
      patch.llm_key_id = values.keyId === "" ? null : values.keyId;
  } else if (values.ownKey !== snapshot.ownKey) {
    patch.use_space_llm_key = values.ownKey;
  }
  if (agent.model !== undefined) {
    const model = values.model.trim() === "" ? "auto" : values.model.trim();
    if (model !== loadedModel) patch.model = model;
  }
  return patch;
}

/** The model a save leaves the agent on. */
export function savedModel(values: SettingsValues): string {
  const model = values.model.trim();
  return model === "" ? "auto" : model;
}

export const modelChoiceLabel = (id: string): string =>
  id === "auto" ? "Auto" : modelDisplayName(id);

/** The hint under the model choice of the service's own models. */
export function modelChoiceHint(model: string, catalog: ModelCatalog | null | undefined): string {
  if (model !== "auto") return `Every task runs on ${modelDisplayName(model)}.`;
  const routing = catalog?.routing;
  if (routing) {
    const simple = modelDisplayName(routing.simple);
    const complex = modelDisplayName(routing.complex);
    return `Simple tasks run on ${simple}, complex ones on ${complex}. A task stuck on ${simple} moves to ${complex}.`;
  }
  const fallback = catalog?.default;
  return `Tasks run on ${fallback ? modelDisplayName(fallback) : "the default model"}.`;
}

export const OWN_MODEL_HINT =
  "Any model your key can use, e.g. claude-opus-4-6. Empty: Claude Code's default.";
export const REFUSED_MODEL_TEXT = "A model name can't start with - or contain line breaks or tabs.";
