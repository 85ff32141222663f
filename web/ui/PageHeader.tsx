import type { ReactNode } from "react";
import { cx } from "./styleClasses";

export interface PageHeaderProps {
  eyebrow?: ReactNode;
  title: ReactNode;
  lede?: ReactNode;
  actions?: ReactNode;
  /** An element before the heading (a back link, an avatar). */
  lead?: ReactNode;
  className?: string;
}

export function PageHeader({ eyebrow, title, lede, actions, lead, className }: PageHeaderProps) {
  return (
    <header className={cx("flex flex-wrap items-end justify-between gap-x-6 gap-y-4", className)}>
      <div className="flex min-w-0 grow basis-64 items-start gap-3">
        {lead}
        <div className="min-w-0 flex-1">
          {eyebrow !== undefined && (
            <div className="mb-1 text-xs font-semibold tracking-wide text-ink-3">{eyebrow}</div>
          )}
          <h1 className="truncate text-2xl leading-8 font-[650] tracking-[-0.02em] text-ink">
            {title}
          </h1>
          {lede !== undefined && <p className="mt-1.5 max-w-[70ch] text-sm text-ink-2">{lede}</p>}
        </div>
      </div>
      {actions !== undefined && <div className="flex flex-wrap items-center gap-2">{actions}</div>}
    </header>
  );
}
