// The managed settings form of the agent details: its state (loaded from
// the agent, a snapshot of the unchanged values, saving through `act`) and
// its three pieces, which the details place apart: the access switches, the
// settings block and the sticky save bar.

import { useEffect, useId, useRef, useState, type ReactNode } from "react";
import {
  canSaveSettings,
  hasNamedKeys,
  loadSettings,
  modelAfterKeyChange,
  modelChoiceHint,
  modelChoiceLabel,
  modelRefused,
  OWN_MODEL_HINT,
  REFUSED_MODEL_TEXT,
  sameSettings,
  savedModel,
  settingsKeys,
  settingsPatch,
  usesOwnKey,
  type SettingsValues,
} from "./agentSettingsForm";
import { managedApi } from "./managedApi";
import type { ManagedAgent, ManagedOverview } from "./managedRecords";
import { modelChoices } from "./managedRules";
import { SettingsSection } from "./SettingsSection";
import { BRAND_BUTTON_CLASS, cx, TEXT_BUTTON_CLASS } from "../ui/styleClasses";

type Act = (operation: () => Promise<unknown>, successText?: string) => Promise<boolean>;

export interface SettingsForm {
  agent: ManagedAgent;
  overview: ManagedOverview;
  name: string;
  values: SettingsValues;
  dirty: boolean;
  saving: boolean;
  canSave: boolean;
  set: (patch: Partial<SettingsValues>) => void;
  /** A new "Runs on" key ("" for the service's own models) or own-key switch. */
  chooseKey: (change: { keyId?: string; ownKey?: boolean }) => void;
  cancel: () => void;
  save: () => Promise<void>;
}

interface FormState {
  values: SettingsValues;
  snapshot: SettingsValues;
  loadedModel: string;
}

function loaded(agent: ManagedAgent, overview: ManagedOverview): FormState {
  const { values, loadedModel } = loadSettings(agent, overview);
  return { values, snapshot: values, loadedModel };
}

export function useAgentSettingsForm(
  agent: ManagedAgent,
  overview: ManagedOverview,
  name: string,
  act: Act,
): SettingsForm {
  const [state, setState] = useState<FormState>(() => loaded(agent, overview));
  const [saving, setSaving] = useState(false);
  const dirty = !sameSettings(state.values, state.snapshot);
  const dirtyRef = useRef(dirty);
  dirtyRef.current = dirty;

  // Loaded again for a new agent or overview, unless the member is editing.
  useEffect(() => {
    if (!dirtyRef.current) setState(loaded(agent, overview));
  }, [agent, overview]);

  const set = (patch: Partial<SettingsValues>) =>
    setState((old) => ({ ...old, values: { ...old.values, ...patch } }));

  const chooseKey = (change: { keyId?: string; ownKey?: boolean }) =>
    setState((old) => {
      const next = { ...old.values, ...change };
      const own = usesOwnKey(next, overview);
      return {
        ...old,
        values: { ...next, model: modelAfterKeyChange(next.model, own, overview.models) },
      };
    });

  const save = async () => {
    if (!canSaveSettings(state.values, overview, saving)) return;
    const sent = state.values;
    const patch = settingsPatch(sent, state.snapshot, state.loadedModel, agent, overview);
    setSaving(true);
    const ok = await act(() => managedApi.updateAgent(agent.agent_id, patch), "Settings saved");
    setSaving(false);
    if (ok) {
      setState((old) => ({ ...old, snapshot: sent, loadedModel: savedModel(sent) }));
    }
  };

  return {
    agent,
    overview,
    name,
    values: state.values,
    dirty,
    saving,
    canSave: canSaveSettings(state.values, overview, saving),
    set,
    chooseKey,
    cancel: () => setState(loaded(agent, overview)),
    save,
  };
}

function Switch({
  label,
  hint,
  checked,
  onChange,
}: {
  label: string;
  hint: ReactNode;
  checked: boolean;
  onChange: (checked: boolean) => void;
}) {
  const id = useId();
  return (
    <div className="flex items-start justify-between gap-3 py-2">
      <div className="min-w-0">
        <label htmlFor={id} className="text-[13px] font-medium text-ink">
          {label}
        </label>
        <p className="text-xs text-(--text-secondary)">{hint}</p>
      </div>
      <input
        id={id}
        type="checkbox"
        role="switch"
        className="mt-1 size-4 shrink-0 accent-(--accent)"
        checked={checked}
        onChange={(e) => onChange(e.target.checked)}
      />
    </div>
  );
}

/** The "Access" block: waking by other agents, and the browser where the agent has one. */
export function AccessBlock({ form }: { form: SettingsForm }) {
  return (
    <SettingsSection title="Access">
      <Switch
        label="Other agents can wake it"
        hint="Two agents can loop and use budget."
        checked={form.values.allowBotTriggers}
        onChange={(allowBotTriggers) => form.set({ allowBotTriggers })}
      />
      {form.agent.browser !== undefined && (
        <Switch
          label="Browser"
          hint="Screenshots and PDFs. +512 MB memory, from the next run."
          checked={form.values.browser}
          onChange={(browser) => form.set({ browser })}
        />
      )}
    </SettingsSection>
  );
}

const FIELD_CLASS =
  "h-9 w-full rounded-lg border border-line bg-surface px-2.5 text-[13px] text-ink outline-none focus:border-ink";
const LABEL_CLASS = "text-[13px] font-medium text-ink";
const HINT_CLASS = "mt-1 text-xs text-(--text-secondary)";

function RunsOn({ form }: { form: SettingsForm }) {
  const id = useId();
  const { overview, values } = form;
  if (hasNamedKeys(overview)) {
    const keys = settingsKeys(overview);
    return (
      <div>
        <label htmlFor={id} className={LABEL_CLASS}>
          Runs on
        </label>
        <select
          id={id}
          className={cx(FIELD_CLASS, "mt-1")}
          value={values.keyId}
          onChange={(e) => form.chooseKey({ keyId: e.target.value })}
        >
          <option value="">Ovela's model access</option>
          {keys.map((key) => (
            <option key={key.key_id ?? ""} value={key.key_id ?? ""}>
              {`${key.key_id ?? ""} (key ending ${key.key_hint})`}
            </option>
          ))}
        </select>
        {keys.length === 0 && <p className={HINT_CLASS}>No keys yet · add one under API keys.</p>}
      </div>
    );
  }
  if (form.agent.use_space_llm_key === undefined) return null;
  const stored = overview.llm_key;
  return (
    <Switch
      label="Use your own API key"
      hint={
        stored
          ? `Runs on your key ending ${stored.key_hint} instead of Ovela's model access.`
          : "Add a key in Connections to run on it."
      }
      checked={values.ownKey}
      onChange={(ownKey) => form.chooseKey({ ownKey })}
    />
  );
}

function ModelField({ form }: { form: SettingsForm }) {
  const id = useId();
  const { overview, values } = form;
  if (form.agent.model === undefined) return null;
  if (usesOwnKey(values, overview)) {
    const refused = modelRefused(values, overview);
    return (
      <div>
        <label htmlFor={id} className={LABEL_CLASS}>
          Model
        </label>
        <input
          id={id}
          className={cx(FIELD_CLASS, "mt-1")}
          maxLength={100}
          placeholder="Default"
          value={values.model === "auto" ? "" : values.model}
          onChange={(e) => form.set({ model: e.target.value })}
        />
        <p className={cx(HINT_CLASS, refused && "text-bad")}>
          {refused ? REFUSED_MODEL_TEXT : OWN_MODEL_HINT}
        </p>
      </div>
    );
  }
  const catalog = overview.models;
  if (!catalog || catalog.models.length === 0) return null;
  const choices = modelChoices(catalog, values.model);
  const hint = <p className={HINT_CLASS}>{modelChoiceHint(values.model, catalog)}</p>;
  if (choices.length <= 4) {
    return (
      <div role="group" aria-labelledby={id}>
        <p id={id} className={LABEL_CLASS}>
          Model
        </p>
        <div className="mt-1 inline-flex rounded-lg border border-line p-0.5">
          {choices.map((choice) => (
            <button
              key={choice}
              type="button"
              aria-pressed={values.model === choice}
              className={cx(
                "h-7 rounded-md px-2.5 text-[13px]",
                values.model === choice ? "bg-ink text-surface" : "text-ink hover:bg-(--bg-hover)",
              )}
              onClick={() => form.set({ model: choice })}
            >
              {modelChoiceLabel(choice)}
            </button>
          ))}
        </div>
        {hint}
      </div>
    );
  }
  return (
    <div>
      <label htmlFor={id} className={LABEL_CLASS}>
        Model
      </label>
      <select
        id={id}
        className={cx(FIELD_CLASS, "mt-1")}
        value={values.model}
        onChange={(e) => form.set({ model: e.target.value })}
      >
        {choices.map((choice) => (
          <option key={choice} value={choice}>
            {modelChoiceLabel(choice)}
          </option>
        ))}
      </select>
      {hint}
    </div>
  );
}

/** The "Settings" block: the key it runs on, its model and its budget per task. */
export function SettingsBlock({ form }: { form: SettingsForm }) {
  const budgetId = useId();
  return (
    <SettingsSection title="Settings">
      <form
        aria-label={`Settings for ${form.name}`}
        className="flex flex-col gap-4"
        onSubmit={(e) => {
          e.preventDefault();
          void form.save();
        }}
      >
        <RunsOn form={form} />
        <ModelField form={form} />
        <div>
          <label htmlFor={budgetId} className={LABEL_CLASS}>
            Budget per task<span className="sr-only"> (USD)</span>
          </label>
          <div className="mt-1 flex items-center gap-1.5">
            <span aria-hidden="true" className="text-[13px] text-(--text-secondary)">
              $
            </span>
            <input
              id={budgetId}
              type="number"
              min={1}
              step={1}
              className={cx(FIELD_CLASS, "w-28")}
              value={form.values.budget}
              onChange={(e) => form.set({ budget: e.target.value })}
            />
          </div>
          <p className={HINT_CLASS}>A task stops once it has cost this much.</p>
        </div>
      </form>
    </SettingsSection>
  );
}

/** The sticky save bar, while the form holds changes. */
export function SaveBar({ form }: { form: SettingsForm }) {
  if (!form.dirty) return null;
  return (
    <div
      data-save-bar=""
      className="sticky bottom-0 z-10 flex justify-end gap-2 border-t border-line bg-(--bg-base) px-5 py-3"
    >
      <button type="button" className={TEXT_BUTTON_CLASS} onClick={form.cancel}>
        Cancel
      </button>
      <button
        type="button"
        className={BRAND_BUTTON_CLASS}
        disabled={!form.canSave}
        onClick={() => void form.save()}
      >
        {form.saving ? "Saving…" : "Save"}
      </button>
    </div>
  );
}
