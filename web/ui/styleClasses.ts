// Shared looks as lists of utility classes. Each constant holds exactly one
// class per property it sets, so that joining constants never leaves two
// utilities fighting over one property.

/** Joins class names, skipping empty and false values. */
export function cx(...parts: (string | false | null | undefined)[]): string {
  return parts.filter(Boolean).join(" ");
}

const FOCUS_RING =
  "outline-none focus-visible:ring-2 focus-visible:ring-ink focus-visible:ring-offset-2 focus-visible:ring-offset-(--bg-base)";

const BUTTON_BASE = cx(
  "inline-flex items-center justify-center gap-2 font-semibold rounded-lg select-none whitespace-nowrap",
  "touch:min-h-11",
  "transition-[color,background-color,border-color,box-shadow,transform] duration-150",
  "active:scale-96 disabled:opacity-50 disabled:cursor-not-allowed disabled:active:scale-100",
);

const SMALL = "h-8 text-sm";
const WIDE = "w-full h-12 px-6 text-[15px]";

const BRAND_LOOK = "btn-brand text-on-accent";
const SECONDARY_LOOK =
  "bg-surface text-ink border border-ink hover:bg-surface-2 active:bg-surface-3";

export const BRAND_BUTTON_CLASS = cx(BUTTON_BASE, FOCUS_RING, SMALL, "px-4", BRAND_LOOK);

export const BRAND_BUTTON_WIDE_CLASS = cx(BUTTON_BASE, FOCUS_RING, WIDE, BRAND_LOOK);

export const SECONDARY_BUTTON_CLASS = cx(BUTTON_BASE, FOCUS_RING, SMALL, "px-4", SECONDARY_LOOK);

export const SECONDARY_BUTTON_WIDE_CLASS = cx(BUTTON_BASE, FOCUS_RING, WIDE, SECONDARY_LOOK);

export const TEXT_BUTTON_CLASS = cx(
  BUTTON_BASE,
  FOCUS_RING,
  SMALL,
  "px-2.5 text-ink underline decoration-1 underline-offset-3",
  "hover:bg-(--bg-hover) active:bg-(--bg-active)",
);

export const DANGER_BUTTON_CLASS = cx(
  BUTTON_BASE,
  SMALL,
  "px-4 bg-bad-wash text-bad hover:bg-bad/20 active:bg-bad/25",
  "outline-none focus-visible:ring-2 focus-visible:ring-bad focus-visible:ring-offset-2 focus-visible:ring-offset-(--bg-base)",
);

const ICON_BUTTON_SHAPE = cx(
  "items-center justify-center p-1.5 rounded-full",
  "touch:min-h-11 touch:min-w-11",
  "hover:bg-(--bg-hover) active:bg-(--bg-active) active:scale-96",
  "transition-[color,background-color,transform] duration-150",
  "outline-none focus-visible:ring-2 focus-visible:ring-ink",
);

export const ICON_BUTTON_BASE_CLASS = cx(
  ICON_BUTTON_SHAPE,
  "text-(--text-tertiary) hover:text-(--text-primary)",
);

export const ICON_BUTTON_CLASS = cx("inline-flex", ICON_BUTTON_BASE_CLASS);

export const HEADER_BUTTON_CLASS = cx(
  "inline-flex h-11 w-11 shrink-0",
  ICON_BUTTON_SHAPE,
  "text-(--text-primary)",
);

export const INPUT_CLASS = cx(
  "block w-full px-3 py-2 text-sm touch:text-base touch:min-h-11 rounded-lg",
  "bg-surface border border-line-strong text-ink placeholder:text-ink-3",
  "outline-none transition-[border-color,box-shadow] duration-150",
  "focus:border-accent focus:ring-3 focus:ring-accent-wash",
  "disabled:opacity-50 disabled:cursor-not-allowed",
);

export const FIELD_LABEL_CLASS = "block mb-1.5 text-xs font-medium text-(--text-secondary)";

export const FORM_LABEL_CLASS = FIELD_LABEL_CLASS;

export const LIST_ROW_CLASS = cx(
  "flex items-center gap-3 px-3 -mx-1 py-2.5 touch:py-3 rounded-lg",
  "hover:bg-(--bg-hover) active:bg-(--bg-active) transition-colors duration-150",
);

export const SEGMENTED_CONTROL_CLASS = "inline-flex items-center rounded-[14px] bg-surface-2 p-1";

export function segmentedOptionClass(active: boolean): string {
  return cx(
    "inline-flex items-center justify-center h-8 touch:h-10 px-3 text-[13px] rounded-[10px]",
    "transition-colors duration-150",
    FOCUS_RING,
    active
      ? "bg-surface font-semibold text-ink ring-2 ring-inset ring-(--text-primary)"
      : "font-medium text-ink-2 hover:bg-(--bg-hover)",
  );
}

export function underlineTabClass(active: boolean): string {
  return cx(
    "inline-flex items-center text-sm pb-3",
    active
      ? "font-semibold text-(--text-primary) shadow-[inset_0_-2px_0_var(--text-primary)]"
      : "text-(--text-secondary) hover:text-(--text-primary)",
  );
}

export function phonePillTabClass(active: boolean): string {
  return cx(
    "max-sm:relative max-sm:inline-flex max-sm:items-center max-sm:h-8 max-sm:px-3 max-sm:rounded-full max-sm:text-[13px]",
    "max-sm:after:absolute max-sm:after:inset-x-0 max-sm:after:-inset-y-1.5 max-sm:after:content-['']",
    active
      ? "max-sm:bg-accent-wash max-sm:font-semibold max-sm:text-accent-ink"
      : "max-sm:bg-surface-2 max-sm:text-ink-2",
  );
}

export function countTextClass(active: boolean): string {
  return cx("text-[11px] tabular-nums text-ink-3", active && "max-sm:text-accent-ink");
}

export const TABLE_HEAD_CELL_CLASS =
  "text-left text-xs font-semibold text-ink-3 px-3.5 py-[9px] border-b border-line whitespace-nowrap bg-subtle";
