// The sections and cards that the managed-agent settings are drawn with.

import type { ReactNode } from "react";
import { cx } from "../ui/styleClasses";

/** A bordered card with soft corners. */
export const CARD_CLASS = "rounded-xl border border-line bg-surface";

/** The dashed card of an empty state, in smaller secondary text. */
export const DASHED_CARD_CLASS =
  "rounded-xl border border-dashed border-line-strong px-4 py-5 text-[13px] text-(--text-secondary)";

/** A card on the surface colour with a soft shadow. */
export const RAISED_CARD_CLASS = "rounded-xl bg-surface shadow-panel";

export interface SettingsSectionProps {
  title: ReactNode;
  count?: number;
  action?: ReactNode;
  icon?: ReactNode;
  /** The last section of a column draws no divider below it. */
  last?: boolean;
  children?: ReactNode;
}

/**
 * One settings section: an optional icon tile, the title with its count, the
 * action at the right, then the content. The marker attributes let a page
 * hide the first section's own header where its tab already names it.
 */
export function SettingsSection({
  title,
  count,
  action,
  icon,
  last,
  children,
}: SettingsSectionProps) {
  const counted = count !== undefined && count > 0;
  const bare = action === undefined && !counted;
  return (
    <section className={cx("py-5", !last && "border-b border-line")}>
      <div className="mb-3 flex items-center gap-3" data-tab-bare={bare ? "" : undefined}>
        {icon !== undefined && (
          <span
            data-tab-icon=""
            className="flex size-9 shrink-0 items-center justify-center rounded-lg bg-surface-2 text-ink-2"
          >
            {icon}
          </span>
        )}
        <h3 data-tab-title="" className="min-w-0 flex-1 text-[15px] font-semibold text-ink">
          {title}
          {counted && <span className="ml-1.5 font-normal text-ink-3">{count}</span>}
        </h3>
        {action !== undefined && <div className="shrink-0">{action}</div>}
      </div>
      {children}
    </section>
  );
}
