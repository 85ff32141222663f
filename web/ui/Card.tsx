import type { ReactNode } from "react";
import { cx } from "./styleClasses";

export interface CardProps {
  title?: ReactNode;
  action?: ReactNode;
  className?: string;
  children?: ReactNode;
}

/** A surface card with an optional title row (title left, action right). */
export function Card({ title, action, className, children }: CardProps) {
  return (
    <div className={cx("rounded-xl border border-line bg-surface p-4 shadow-panel", className)}>
      {(title !== undefined || action !== undefined) && (
        <div className="mb-3 flex items-center justify-between gap-3">
          <div className="min-w-0 text-sm font-semibold text-ink">{title}</div>
          {action !== undefined && <div className="shrink-0">{action}</div>}
        </div>
      )}
      {children}
    </div>
  );
}
