// The organisation's own model keys (Anthropic's, or an Anthropic-compatible
// gateway's) that managed agents may run on: several labelled keys, or one
// key on a single-key server. The typed key lives only in the open form and
// is emptied after a save; the page sees only each key's last characters.

import { useState } from "react";
import { Icon } from "../ui/Icon";
import {
  BRAND_BUTTON_CLASS,
  cx,
  DANGER_BUTTON_CLASS,
  FIELD_LABEL_CLASS,
  INPUT_CLASS,
  SECONDARY_BUTTON_CLASS,
  TEXT_BUTTON_CLASS,
} from "../ui/styleClasses";
import { canAddKey, filterKeyLabel, isAcceptableKeyLabel, keyUseText } from "./apiKeyRules";
import { managedApi } from "./managedApi";
import type { LlmKey, ManagedAgent, ManagedOverview } from "./managedRecords";
import {
  DEFAULT_LLM_BASE_URL,
  isCustomLlmBaseUrl,
  isValidLlmKey,
  isValidLlmKeyLabel,
  normalizeLlmBaseUrl,
} from "./managedRules";
import { CARD_CLASS, DASHED_CARD_CLASS, SettingsSection } from "./SettingsSection";
import { KEY_ICON } from "./sectionIcons";
import type { ManagedState } from "./useManaged";

export interface ApiKeysCardProps {
  data: ManagedOverview;
  llmKeys: LlmKey[];
  act: ManagedState["act"];
  /** The server keeps several labelled keys (the default); false: one key. */
  named?: boolean;
}

const ANTHROPIC_KEY_PREFIX = "sk-ant-";
const BASE_URL_PROBLEM = "An https address, with no query or credentials.";

type FormState = { mode: "add" } | { mode: "replace"; label: string | null };

function usersOf(key: LlmKey, agents: readonly ManagedAgent[], named: boolean): number {
  if (named) return agents.filter((a) => a.llm_key_id === key.key_id).length;
  return agents.filter((a) => a.uses_own_key ?? a.use_space_llm_key ?? false).length;
}

export function ApiKeysCard({ data, llmKeys, act, named = true }: ApiKeysCardProps) {
  const canManage = data.can_manage;
  const keys = named ? llmKeys : llmKeys.map((k) => ({ ...k, key_id: k.key_id ?? "default" }));
  const [form, setForm] = useState<FormState | null>(null);
  const [removing, setRemoving] = useState<string | null>(null);
  const addable = canAddKey(keys, named);
  const addButton = (
    <button
      type="button"
      className={SECONDARY_BUTTON_CLASS}
      onClick={() => setForm({ mode: "add" })}
    >
      Add key
    </button>
  );
  const usingOwn = named
    ? data.agents.filter((a) => (a.llm_key_id ?? null) !== null).length
    : data.agents.filter((a) => a.uses_own_key ?? a.use_space_llm_key ?? false).length;

  const remove = async (key: LlmKey) => {
    const ok = await act(
      () =>
        named && key.key_id ? managedApi.removeLlmKeyById(key.key_id) : managedApi.removeLlmKey(),
      "API key removed",
    );
    if (ok) setRemoving(null);
  };

  return (
    <SettingsSection
      title="Your own API keys"
      icon={KEY_ICON}
      count={keys.length}
      action={canManage && form === null && addable ? addButton : undefined}
    >
      <div className="space-y-3" data-card="api-keys">
        {keys.length === 0 && form === null && (
          <div className={cx(DASHED_CARD_CLASS, "flex items-start gap-3")}>
            <Icon name="key" size={20} />
            <div>
              <p className="font-medium text-ink">No API keys yet</p>
              <p>
                Agents run on ovela's own model access until your organisation adds Anthropic API
                keys. Each agent's settings then choose the key it uses.
              </p>
              {canManage && <div className="mt-3">{addButton}</div>}
            </div>
          </div>
        )}
        {keys.map((key) => {
          const label = key.key_id ?? "default";
          const replacing = form?.mode === "replace" && form.label === label;
          return (
            <div key={label} className={cx(CARD_CLASS, "p-4")} data-llm-key={label}>
              <div className="flex items-start gap-3">
                <Icon name="key" size={18} />
                <div className="min-w-0 flex-1">
                  <p className="font-medium text-ink">{named ? label : "Your API key"}</p>
                  <p className="truncate text-xs text-ink-3">
                    key ending <span className="font-mono">{key.key_hint}</span>
                    {key.base_url !== DEFAULT_LLM_BASE_URL && (
                      <span title={key.base_url}> · via {key.base_url}</span>
                    )}{" "}
                    · added {new Date(key.set_ms).toLocaleDateString()}
                  </p>
                  <p className="text-xs text-ink-2">
                    {keyUseText(usersOf(key, data.agents, named))}
                  </p>
                </div>
                {canManage && form === null && removing === null && (
                  <div className="flex shrink-0 gap-2">
                    <button
                      type="button"
                      className={TEXT_BUTTON_CLASS}
                      onClick={() => setForm({ mode: "replace", label })}
                    >
                      Replace
                    </button>
                    <button
                      type="button"
                      className={TEXT_BUTTON_CLASS}
                      onClick={() => setRemoving(label)}
                    >
                      Remove
                    </button>
                  </div>
                )}
              </div>
              {removing === label && (
                <div className="mt-3 rounded-lg bg-bad-wash p-3 text-sm">
                  <p className="text-ink">
                    {named ? `Remove "${label}"?` : "Remove your API key?"} Agents that use it go
                    back to ovela's own model access on their next run.
                  </p>
                  <div className="mt-2 flex gap-2">
                    <button
                      type="button"
                      className={DANGER_BUTTON_CLASS}
                      onClick={() => void remove(key)}
                    >
                      Remove
                    </button>
                    <button
                      type="button"
                      className={TEXT_BUTTON_CLASS}
                      onClick={() => setRemoving(null)}
                    >
                      Keep
                    </button>
                  </div>
                </div>
              )}
              {replacing && (
                <KeyForm
                  keys={keys}
                  named={named}
                  replacing={key}
                  act={act}
                  onClose={() => setForm(null)}
                />
              )}
            </div>
          );
        })}
        {form?.mode === "add" && (
          <div className={cx(CARD_CLASS, "p-4")}>
            <KeyForm
              keys={keys}
              named={named}
              replacing={null}
              act={act}
              onClose={() => setForm(null)}
            />
          </div>
        )}
        {keys.length > 0 && form === null && (
          <p className="text-xs text-ink-3">
            {usingOwn > 0
              ? `${usingOwn} ${usingOwn === 1 ? "agent runs" : "agents run"} on your own keys.`
              : "No agent uses your keys yet: turn one on in an agent's settings."}
          </p>
        )}
        {named && canManage && form === null && keys.length >= 10 && (
          <p className="text-xs text-warn">Maximum 10 keys per org reached.</p>
        )}
      </div>
    </SettingsSection>
  );
}

function KeyForm({
  keys,
  named,
  replacing,
  act,
  onClose,
}: {
  keys: LlmKey[];
  named: boolean;
  replacing: LlmKey | null;
  act: ManagedState["act"];
  onClose: () => void;
}) {
  const [label, setLabel] = useState("");
  const [key, setKey] = useState("");
  const [baseUrl, setBaseUrl] = useState(
    replacing && replacing.base_url !== DEFAULT_LLM_BASE_URL ? replacing.base_url : "",
  );
  const [busy, setBusy] = useState(false);
  const normal = normalizeLlmBaseUrl(baseUrl);
  const invalidUrl = normal === null;
  // A gateway address being typed already asks for the gateway's key.
  const custom = isCustomLlmBaseUrl(normal === null ? baseUrl.trim() : normal);
  const replacingLabel = replacing ? (replacing.key_id ?? null) : null;
  const finalLabel = replacing ? (replacingLabel ?? "") : label.trim();
  const acceptable = isAcceptableKeyLabel(finalLabel, keys, named, replacingLabel);
  const canSave = !busy && acceptable && !invalidUrl && isValidLlmKey(key, normal ?? undefined);

  let hint: string;
  let bad = false;
  if (invalidUrl) {
    hint = BASE_URL_PROBLEM;
    bad = true;
  } else if (replacing) {
    hint =
      "Leave empty for Anthropic. Otherwise the root of your own Anthropic-compatible gateway, without /v1.";
  } else if (named && label !== "" && !acceptable) {
    bad = true;
    hint = isValidLlmKeyLabel(label)
      ? "A key with this label already exists."
      : "Label must be 1-64 lowercase letters, numbers, underscores or dashes.";
  } else {
    hint = named
      ? "Label identifies this key in agent settings. Leave Base URL empty for Anthropic, or set your gateway's root without /v1."
      : "Leave Base URL empty for Anthropic, or set your gateway's root without /v1.";
  }

  const save = async () => {
    if (!canSave) return;
    setBusy(true);
    const base = normal ?? undefined;
    const ok = await act(
      () =>
        named
          ? managedApi.setLlmKeyById(finalLabel, key.trim(), base)
          : managedApi.setLlmKey(key.trim(), base),
      "API key saved",
    );
    setBusy(false);
    if (ok) {
      setKey("");
      setLabel("");
      onClose();
    }
  };

  const keyLabel = custom
    ? "Gateway key"
    : replacing
      ? "New Anthropic API key"
      : "Anthropic API key";
  return (
    <form
      className="mt-3 space-y-3"
      onSubmit={(e) => {
        e.preventDefault();
        void save();
      }}
    >
      {named && !replacing && (
        <div>
          <label className={FIELD_LABEL_CLASS} htmlFor="llm-key-label">
            Label
          </label>
          <input
            id="llm-key-label"
            className={INPUT_CLASS}
            placeholder="e.g. production, team-a"
            value={label}
            onChange={(e) => setLabel(filterKeyLabel(e.target.value))}
          />
        </div>
      )}
      <div>
        <label className={FIELD_LABEL_CLASS} htmlFor="llm-key-value">
          {keyLabel}
        </label>
        <input
          id="llm-key-value"
          className={INPUT_CLASS}
          type="password"
          autoComplete="off"
          spellCheck={false}
          placeholder={custom ? "Your gateway's key" : `${ANTHROPIC_KEY_PREFIX}…`}
          value={key}
          onChange={(e) => setKey(e.target.value)}
        />
      </div>
      <div>
        <label className={FIELD_LABEL_CLASS} htmlFor="llm-key-base">
          Base URL (optional)
        </label>
        <input
          id="llm-key-base"
          className={INPUT_CLASS}
          type="url"
          placeholder={DEFAULT_LLM_BASE_URL}
          aria-invalid={invalidUrl}
          value={baseUrl}
          onChange={(e) => setBaseUrl(e.target.value)}
        />
        <p className={cx("mt-1 text-xs", bad ? "text-bad" : "text-ink-3")}>{hint}</p>
      </div>
      <div className="flex gap-2">
        <button type="submit" className={BRAND_BUTTON_CLASS} disabled={!canSave}>
          Save
        </button>
        <button type="button" className={TEXT_BUTTON_CLASS} onClick={onClose}>
          Cancel
        </button>
      </div>
      <p className="text-xs text-ink-3">
        {custom
          ? "The key your gateway issued. Stored encrypted; agents never see it."
          : "Create a key in Anthropic's console (console.anthropic.com), or set a base URL for your gateway's key. Stored encrypted; agents never see it."}
      </p>
    </form>
  );
}
