// Pieces the skill and skill-set editors share: the page header with its
// save state, the load failure with its way back, and the inline picker.

import type { ReactNode } from "react";
import { Icon } from "../ui/Icon";
import { BRAND_BUTTON_CLASS, INPUT_CLASS, SECONDARY_BUTTON_CLASS } from "../ui/styleClasses";

export interface EditorHeaderProps {
  backLabel: string;
  onBack: () => void;
  title: string;
  area: string;
  /** The save state ("Saved", "Unsaved changes" ...); nothing for readers. */
  state: string | null;
  /** The Save button, while there is something to save. */
  save: { disabled: boolean; saving: boolean; onSave: () => void } | null;
}

export function EditorHeader({ backLabel, onBack, title, area, state, save }: EditorHeaderProps) {
  return (
    <header className="flex items-center gap-3 border-b border-line px-4 py-3">
      <button
        type="button"
        aria-label={backLabel}
        className="rounded-lg p-1.5 hover:bg-(--bg-hover)"
        onClick={onBack}
      >
        <Icon name="chevronLeft" />
      </button>
      <div className="min-w-0 flex-1">
        <h1 className="truncate text-[15px] font-semibold text-ink">{title}</h1>
        <p className="text-xs text-(--text-tertiary)">{area}</p>
      </div>
      {state !== null && (
        <span data-save-state="" className="text-xs text-(--text-secondary)">
          {state}
        </span>
      )}
      {save && (
        <button
          type="button"
          className={BRAND_BUTTON_CLASS}
          disabled={save.disabled || save.saving}
          onClick={save.onSave}
        >
          {save.saving ? "Saving…" : "Save"}
        </button>
      )}
    </header>
  );
}

export function LoadFailure({
  text,
  backLabel,
  onBack,
}: {
  text: string;
  backLabel: string;
  onBack: () => void;
}) {
  return (
    <div className="flex flex-col items-center gap-3 p-10 text-center">
      <p role="alert" className="text-[13px] text-(--text-secondary)">
        {text}
      </p>
      <button type="button" className={SECONDARY_BUTTON_CLASS} onClick={onBack}>
        {backLabel}
      </button>
    </div>
  );
}

export interface ChoicePickerProps {
  label: string;
  value: string;
  /** The first option: a prompt, or the reason there is nothing to choose. */
  placeholder: string;
  emptyText: string;
  options: readonly { id: string; name: string }[];
  onChange: (value: string) => void;
  onClose: () => void;
  children?: ReactNode;
}

/** An autofocused select that Escape closes, followed by its buttons. */
export function ChoicePicker({
  label,
  value,
  placeholder,
  emptyText,
  options,
  onChange,
  onClose,
  children,
}: ChoicePickerProps) {
  return (
    <div className="mb-2 flex flex-wrap items-center gap-2">
      <select
        aria-label={label}
        autoFocus
        className={INPUT_CLASS}
        disabled={options.length === 0}
        value={value}
        onChange={(e) => onChange(e.target.value)}
        onKeyDown={(e) => {
          if (e.key === "Escape") onClose();
        }}
      >
        <option value="">{options.length === 0 ? emptyText : placeholder}</option>
        {options.map((o) => (
          <option key={o.id} value={o.id}>
            {o.name}
          </option>
        ))}
      </select>
      {children}
    </div>
  );
}
