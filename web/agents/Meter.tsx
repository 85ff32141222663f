// A horizontal meter and the figure tiles of the managed-agent settings.

import type { ReactNode } from "react";
import { cx } from "../ui/styleClasses";
import { RAISED_CARD_CLASS } from "./SettingsSection";

export interface MeterProps {
  /** 0 to 100; the fill is clamped to that range. */
  pct: number;
  tone?: "bad" | "warn" | null;
  label: string;
  thick?: boolean;
}

export function Meter({ pct, tone, label, thick }: MeterProps) {
  const fill = Math.min(100, Math.max(0, pct));
  return (
    <div
      role="meter"
      aria-label={label}
      aria-valuemin={0}
      aria-valuemax={100}
      aria-valuenow={Math.round(pct)}
      className={cx("w-full overflow-hidden rounded-full bg-surface-3", thick ? "h-1.5" : "h-1")}
    >
      <div
        className={cx(
          "h-full rounded-full",
          tone === "bad" ? "bg-bad" : tone === "warn" ? "bg-warn" : "bg-accent",
        )}
        style={{ width: `${fill}%` }}
      />
    </div>
  );
}

export interface StatTileProps {
  value: ReactNode;
  label: ReactNode;
  action?: ReactNode;
  children?: ReactNode;
  /** Replaces the figure's colour. */
  valueClass?: string;
}

/** A raised card with a large figure, its action to the right, the label below, then any content. */
export function StatTile({ value, label, action, children, valueClass }: StatTileProps) {
  return (
    <div className={cx(RAISED_CARD_CLASS, "p-4")}>
      <div className="flex items-start justify-between gap-3">
        <div className={cx("text-2xl font-semibold tabular-nums", valueClass ?? "text-ink")}>
          {value}
        </div>
        {action !== undefined && <div className="shrink-0">{action}</div>}
      </div>
      <div className="mt-1 text-xs text-ink-3">{label}</div>
      {children}
    </div>
  );
}
