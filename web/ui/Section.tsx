import type { ReactNode } from "react";
import { cx } from "./styleClasses";

export interface SectionProps {
  title?: ReactNode;
  sub?: ReactNode;
  actions?: ReactNode;
  /** No body padding; the header gets a bottom rule instead. */
  flush?: boolean;
  className?: string;
  children?: ReactNode;
}

export function Section({ title, sub, actions, flush = false, className, children }: SectionProps) {
  const hasHeader = title !== undefined || sub !== undefined || actions !== undefined;
  return (
    <section className={cx("rounded-xl border border-line bg-surface", className)}>
      {hasHeader && (
        <div
          className={cx(
            "flex items-start justify-between gap-3 px-4 pt-4",
            flush ? "border-b border-line pb-3" : "pb-0",
          )}
        >
          <div className="min-w-0">
            {title !== undefined && <h2 className="text-base font-[650] text-ink">{title}</h2>}
            {sub !== undefined && <p className="mt-0.5 text-xs text-ink-3">{sub}</p>}
          </div>
          {actions !== undefined && (
            <div className="flex shrink-0 items-center gap-2">{actions}</div>
          )}
        </div>
      )}
      {flush ? children : <div className={hasHeader ? "p-4 pt-3" : "p-4"}>{children}</div>}
    </section>
  );
}
