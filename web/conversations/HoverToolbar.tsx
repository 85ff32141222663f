import type { ReactNode } from "react";
import { cx } from "../ui/styleClasses";

/** A row's action buttons, shown while the pointer is over the row or focus is inside it. */
export function HoverToolbar({ children, className }: { children: ReactNode; className?: string }) {
  return (
    <div
      data-hover-toolbar=""
      className={cx(
        "absolute -top-3 right-2 z-10 hidden items-center gap-0.5 rounded-lg border border-line bg-(--bg-elevated) p-0.5 shadow-pop",
        "group-hover:flex group-focus-within:flex",
        className,
      )}
    >
      {children}
    </div>
  );
}
