// The add and edit form of a webhook route. A check failure shows as an
// alert and sends nothing.

import { useState, type FormEvent } from "react";
import { Chip } from "../ui/Chip";
import {
  BRAND_BUTTON_CLASS,
  FIELD_LABEL_CLASS,
  INPUT_CLASS,
  SECONDARY_BUTTON_CLASS,
} from "../ui/styleClasses";
import {
  HOOK_FORMATS,
  HOOK_FORMAT_LABELS,
  MAX_MENTIONS,
  MAX_RATE,
  NAME_MAX_LENGTH,
  checkHookRouteForm,
  isPastedSecretFormat,
  type HookRouteForm,
  type HookRouteValue,
} from "./hookRouteRules";
import type { Named } from "./hookRouteText";

export interface HookRouteFormViewProps {
  initial: HookRouteForm;
  creating: boolean;
  rooms: readonly Named[];
  agents: readonly Named[];
  busy: boolean;
  onSubmit: (value: HookRouteValue, form: HookRouteForm) => void;
  onCancel: () => void;
}

export function HookRouteFormView({
  initial,
  creating,
  rooms,
  agents,
  busy,
  onSubmit,
  onCancel,
}: HookRouteFormViewProps) {
  const [form, setForm] = useState(initial);
  const [problem, setProblem] = useState<string | null>(null);
  const set = (patch: Partial<HookRouteForm>) => setForm((f) => ({ ...f, ...patch }));
  const toggle = (list: readonly string[], id: string) =>
    list.includes(id) ? list.filter((x) => x !== id) : [...list, id];
  const submit = (e: FormEvent) => {
    e.preventDefault();
    const check = checkHookRouteForm(form);
    if (!check.ok) return setProblem(check.problem);
    setProblem(null);
    onSubmit(check.value, form);
  };
  const others = rooms.filter((r) => r.id !== form.defaultRoom);
  const label = HOOK_FORMAT_LABELS[form.format];
  return (
    <form
      noValidate
      onSubmit={submit}
      className="flex flex-col gap-3 rounded-xl border border-line p-4 text-[13px]"
    >
      <label className={FIELD_LABEL_CLASS}>
        Name
        <input
          className={INPUT_CLASS}
          placeholder="CI main"
          maxLength={NAME_MAX_LENGTH}
          value={form.name}
          onChange={(e) => set({ name: e.target.value })}
        />
      </label>
      {creating ? (
        <fieldset>
          <legend className={FIELD_LABEL_CLASS}>Format</legend>
          {HOOK_FORMATS.map((f) => (
            <label key={f} className="mr-3">
              <input
                type="radio"
                name="hook-format"
                checked={form.format === f}
                onChange={() => set({ format: f })}
              />{" "}
              {HOOK_FORMAT_LABELS[f]}
            </label>
          ))}
        </fieldset>
      ) : (
        <Chip>{label}</Chip>
      )}
      <label className={FIELD_LABEL_CLASS}>
        Room
        {rooms.length === 0 ? (
          <span className="block">No rooms</span>
        ) : (
          <select
            className={INPUT_CLASS}
            value={form.defaultRoom}
            onChange={(e) => set({ defaultRoom: e.target.value })}
          >
            {rooms.map((r) => (
              <option key={r.id} value={r.id}>
                {`#${r.name}`}
              </option>
            ))}
          </select>
        )}
      </label>
      <label className={FIELD_LABEL_CLASS}>
        Messages per hour
        <input
          className={INPUT_CLASS}
          type="number"
          min={1}
          max={MAX_RATE}
          value={form.rate}
          onChange={(e) => set({ rate: e.target.value })}
        />
      </label>
      {form.format === "ovela" && others.length > 0 && (
        <fieldset>
          <legend className={FIELD_LABEL_CLASS}>Other rooms the sender may pick (optional)</legend>
          {others.map((r) => (
            <label key={r.id} className="mr-3">
              <input
                type="checkbox"
                checked={form.extraRooms.includes(r.id)}
                onChange={() => set({ extraRooms: toggle(form.extraRooms, r.id) })}
              />{" "}
              {`#${r.name}`}
            </label>
          ))}
        </fieldset>
      )}
      <fieldset>
        <legend
          className={FIELD_LABEL_CLASS}
        >{`Mention (up to ${MAX_MENTIONS}; nobody means no one is woken)`}</legend>
        {agents.length === 0
          ? "None to pick"
          : agents.map((a) => {
              const picked = form.mentions.includes(a.id);
              return (
                <label key={a.id} className="mr-3">
                  <input
                    type="checkbox"
                    checked={picked}
                    disabled={!picked && form.mentions.length >= MAX_MENTIONS}
                    onChange={() => set({ mentions: toggle(form.mentions, a.id) })}
                  />{" "}
                  {a.name}
                </label>
              );
            })}
      </fieldset>
      {creating && (
        <p>
          {isPastedSecretFormat(form.format)
            ? `After you create it, add the URL in ${label} and paste the signing secret it gives you. It stays off until then.`
            : "ovela makes the secret and shows it once, after you create the webhook."}
        </p>
      )}
      {problem && (
        <p role="alert" className="text-bad">
          {problem}
        </p>
      )}
      <div className="flex gap-2">
        <button type="button" className={SECONDARY_BUTTON_CLASS} onClick={onCancel}>
          Cancel
        </button>
        <button type="submit" className={BRAND_BUTTON_CLASS} disabled={busy}>
          {busy ? "Saving…" : creating ? "Create webhook" : "Save"}
        </button>
      </div>
    </form>
  );
}
