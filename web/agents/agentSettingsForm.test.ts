import { describe, expect, it } from "vitest";
import {
  canSaveSettings,
  loadSettings,
  modelAfterKeyChange,
  modelChoiceHint,
  settingsPatch,
  type SettingsValues,
} from "./agentSettingsForm";
import type { ManagedAgent, ManagedOverview, ModelCatalog } from "./managedRecords";
import { PREFERRED_DEFAULT_MODEL } from "./managedRules";
import { managedAgentRecord, overviewRecord } from "./testing/agentRecords";

const CATALOG: ModelCatalog = {
  models: ["kimi-k3-1", "claude-sonnet-4-6", "claude-opus-4-6"],
  default: "claude-sonnet-4-6",
  routing: { simple: "kimi-k3-1", complex: "claude-opus-4-6" },
};

const agent = (extra: Partial<ManagedAgent> = {}) =>
  managedAgentRecord("scout", {
    name: "Scout",
    browser: true,
    model: "auto",
    llm_key_id: null,
    ...extra,
  });

const KEY = { key_id: "team", key_hint: "Q7xA", base_url: "", set_ms: 0 };

const overview = (extra: Partial<ManagedOverview> = {}) =>
  overviewRecord({ llm_keys: [KEY], models: CATALOG, ...extra });

const SINGLE_KEY = overview({ llm_keys: undefined, llm_key: { ...KEY, key_id: undefined } });
delete SINGLE_KEY.llm_keys;

describe("loading the form from the agent", () => {
  it.each<[string, ManagedAgent, ManagedOverview, Partial<SettingsValues>, string]>([
    [
      "auto on the service's models starts on the preferred model",
      agent(),
      overview(),
      { model: PREFERRED_DEFAULT_MODEL, keyId: "" },
      "auto",
    ],
    [
      "auto without the preferred model in the catalog stays auto",
      agent(),
      overview({ models: { models: ["glm-5"] } }),
      { model: "auto" },
      "auto",
    ],
    [
      "auto on a named key stays auto",
      agent({ llm_key_id: "team" }),
      overview(),
      { model: "auto", keyId: "team" },
      "auto",
    ],
    [
      "the own-key flag on a named-key server takes the first key",
      agent({ llm_key_id: undefined, use_space_llm_key: true, model: "glm-5" }),
      overview(),
      { keyId: "team", model: "glm-5" },
      "glm-5",
    ],
    [
      "a single-key server reads the own-key switch",
      agent({ llm_key_id: undefined, use_space_llm_key: true }),
      SINGLE_KEY,
      { ownKey: true, keyId: "", model: "auto" },
      "auto",
    ],
    [
      "budget, waking and browser as they are",
      agent({ max_run_cost_usd: 2.5, allow_bot_triggers: true, browser: false, model: "glm-5" }),
      overview(),
      { budget: "2.5", allowBotTriggers: true, browser: false, model: "glm-5" },
      "glm-5",
    ],
  ])("%s", (_name, a, o, values, loadedModel) => {
    const loaded = loadSettings(a, o);
    expect(loaded.values).toMatchObject(values);
    expect(loaded.loadedModel).toBe(loadedModel);
  });
});

describe("a change of key moves the model", () => {
  it.each([
    ["to the service's models from auto", "auto", false, PREFERRED_DEFAULT_MODEL],
    [
      "to the service's models keeping an offered model",
      "claude-opus-4-6",
      false,
      "claude-opus-4-6",
    ],
    [
      "to the service's models from a typed model it does not offer",
      "my-model",
      false,
      PREFERRED_DEFAULT_MODEL,
    ],
    ["to an own key from the preferred model", PREFERRED_DEFAULT_MODEL, true, "auto"],
    ["to an own key keeping another model", "claude-opus-4-6", true, "claude-opus-4-6"],
  ])("%s", (_name, model, ownKey, next) => {
    expect(modelAfterKeyChange(model, ownKey, CATALOG)).toBe(next);
  });

  it("falls back to auto when the catalog lacks the preferred model", () => {
    expect(modelAfterKeyChange("auto", false, { models: ["glm-5"] })).toBe("auto");
  });
});

describe("saving", () => {
  const fixed = agent({ model: "claude-opus-4-6" });
  const base = loadSettings(fixed, overview());

  it.each<[string, Partial<SettingsValues>, object]>([
    ["only the budget changed", { budget: "7" }, { max_run_cost_usd: 7 }],
    [
      "waking and browser",
      { allowBotTriggers: true, browser: false },
      { max_run_cost_usd: 5, allow_bot_triggers: true, browser: false },
    ],
    ["a key chosen", { keyId: "team" }, { max_run_cost_usd: 5, llm_key_id: "team" }],
    ["a model typed with blanks", { model: "  glm-5 " }, { max_run_cost_usd: 5, model: "glm-5" }],
    ["an emptied model is auto", { model: "" }, { max_run_cost_usd: 5, model: "auto" }],
  ])("%s", (_name, change, patch) => {
    const values = { ...base.values, ...change };
    expect(settingsPatch(values, base.values, base.loadedModel, fixed, overview())).toEqual(patch);
  });

  it("a key going back to the service's models is null", () => {
    const onKey = loadSettings(agent({ llm_key_id: "team", model: "glm-5" }), overview());
    const values = { ...onKey.values, keyId: "" };
    expect(settingsPatch(values, onKey.values, onKey.loadedModel, agent(), overview())).toEqual({
      max_run_cost_usd: 5,
      llm_key_id: null,
    });
  });

  it("a single-key server sends the own-key switch", () => {
    const a = agent({ llm_key_id: undefined, use_space_llm_key: false, model: "glm-5" });
    const loaded = loadSettings(a, SINGLE_KEY);
    const values = { ...loaded.values, ownKey: true };
    expect(settingsPatch(values, loaded.values, loaded.loadedModel, a, SINGLE_KEY)).toEqual({
      max_run_cost_usd: 5,
      use_space_llm_key: true,
    });
  });

  it.each<[string, Partial<SettingsValues>, boolean, boolean]>([
    ["a budget of 0", { budget: "0" }, false, false],
    ["an empty budget", { budget: "" }, false, false],
    ["a budget that is no number", { budget: "abc" }, false, false],
    ["a budget of 1", { budget: "1" }, false, true],
    ["while saving", {}, true, false],
    ["a refused model on an own key", { keyId: "team", model: "-rm" }, false, false],
    ["a model with a tab on an own key", { keyId: "team", model: "a\tb" }, false, false],
    ["a fine model on an own key", { keyId: "team", model: "glm-5" }, false, true],
  ])("Save with %s: %s", (_name, change, saving, allowed) => {
    expect(canSaveSettings({ ...base.values, ...change }, overview(), saving)).toBe(allowed);
  });
});

describe("the model hint", () => {
  it.each<[string, ModelCatalog, string]>([
    ["claude-opus-4-6", CATALOG, "Every task runs on Opus 4.6."],
    [
      "auto",
      CATALOG,
      "Simple tasks run on Kimi K3.1, complex ones on Opus 4.6. A task stuck on Kimi K3.1 moves to Opus 4.6.",
    ],
    ["auto", { models: ["glm-5"], default: "glm-5" }, "Tasks run on GLM-5."],
    ["auto", { models: ["glm-5"] }, "Tasks run on the default model."],
  ])("%s", (model, catalog, hint) => {
    expect(modelChoiceHint(model, catalog)).toBe(hint);
  });
});
