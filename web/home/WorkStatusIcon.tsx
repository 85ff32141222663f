import { Icon } from "../ui/Icon";
import { cx } from "../ui/styleClasses";
import { workStatusLook } from "./workRules";

export interface WorkStatusIconProps {
  status?: unknown;
  done: number;
  total: number;
  spin?: boolean;
  className?: string;
  size?: number;
}

/** The compact state of a Work in lists: a check, a spinner or the pending glyph. */
export function WorkStatusIcon({
  status,
  done,
  total,
  spin = true,
  className,
  size = 16,
}: WorkStatusIconProps) {
  const look = workStatusLook(status, done, total);
  if (look === "complete") {
    return (
      <span data-status="complete" className={cx("inline-flex text-(--good)", className)}>
        <Icon name="check" size={size} />
      </span>
    );
  }
  if (look === "active") {
    return (
      <span data-status="active" className={cx("inline-flex", className)}>
        <svg
          width={size}
          height={size}
          viewBox="0 0 16 16"
          aria-hidden="true"
          focusable="false"
          className={spin ? "animate-spin" : undefined}
        >
          <circle
            cx="8"
            cy="8"
            r="6"
            fill="none"
            stroke="currentColor"
            strokeOpacity="0.2"
            strokeWidth="2"
          />
          <path
            d="M8 2a6 6 0 0 1 6 6"
            fill="none"
            stroke="var(--accent)"
            strokeWidth="2"
            strokeLinecap="round"
          />
        </svg>
      </span>
    );
  }
  return (
    <span data-status="pending" className={cx("inline-flex text-(--text-tertiary)", className)}>
      <Icon name="statusPending" size={size} />
    </span>
  );
}
