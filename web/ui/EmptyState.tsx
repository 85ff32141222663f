import type { ReactNode } from "react";
import { Icon, type IconName } from "./Icon";
import { cx } from "./styleClasses";

export interface EmptyStateProps {
  /** A glyph name, or an element of the caller's own. */
  icon?: IconName | ReactNode;
  title: ReactNode;
  description?: ReactNode;
  size?: "md" | "lg";
  className?: string;
}

export function EmptyState({ icon, title, description, size = "md", className }: EmptyStateProps) {
  const lg = size === "lg";
  return (
    <div
      className={cx("flex flex-col items-center text-center", lg ? "py-16" : "py-12", className)}
    >
      {icon !== undefined && icon !== null && (
        <span
          className={cx(
            "mb-3 flex items-center justify-center rounded-2xl bg-(--bg-active) text-(--text-tertiary)",
            lg ? "size-14" : "size-12",
          )}
        >
          {typeof icon === "string" ? <Icon name={icon as IconName} size={lg ? 26 : 22} /> : icon}
        </span>
      )}
      <p
        className={cx(
          lg ? "text-sm font-medium text-(--text-secondary)" : "text-[13px] text-(--text-tertiary)",
        )}
      >
        {title}
      </p>
      {description !== undefined && (
        <p className="mt-1 max-w-sm text-[13px] text-(--text-tertiary)">{description}</p>
      )}
    </div>
  );
}
