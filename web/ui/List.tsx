import type { ReactNode } from "react";
import { cx } from "./styleClasses";

export interface ListProps {
  /** From the small breakpoint up, the rows sit in a bordered surface card. */
  boxed?: boolean;
  className?: string;
  children?: ReactNode;
}

export function List({ boxed = false, className, children }: ListProps) {
  return (
    <ul
      className={cx(
        "divide-y",
        boxed
          ? "divide-(--border-subtle) sm:divide-line sm:overflow-hidden sm:rounded-xl sm:border sm:border-line sm:bg-surface"
          : "divide-(--border-subtle)",
        className,
      )}
    >
      {children}
    </ul>
  );
}
