import { cx } from "./styleClasses";
import { dueLabel } from "./time";

/** "Due today", "Due in 3 days", "Overdue by 1 day" ...; nothing without a due time. */
export function DueLabel({
  dueAtMs,
  className,
}: {
  dueAtMs: number | null | undefined;
  className?: string;
}) {
  const label = dueLabel(dueAtMs);
  if (label === null) return null;
  return (
    <span
      className={cx(
        "text-[11px]",
        label.overdue ? "text-bad" : "text-(--text-tertiary)",
        className,
      )}
    >
      {label.text}
    </span>
  );
}
