import type { ReactNode } from "react";
import { cx } from "./styleClasses";

export type ChipTone = "neutral" | "good" | "warn" | "bad" | "info" | "accent";

const TONES: Record<ChipTone, string> = {
  neutral: "bg-surface-3 text-ink-2",
  good: "bg-good-wash text-good",
  warn: "bg-warn-wash text-warn",
  bad: "bg-bad-wash text-bad",
  info: "bg-info-wash text-info",
  accent: "bg-accent-wash text-accent-ink",
};

export interface ChipProps {
  tone?: ChipTone;
  /** A small dot in the text colour before the text. */
  dot?: boolean;
  title?: string;
  className?: string;
  children?: ReactNode;
}

export function Chip({ tone = "neutral", dot = false, title, className, children }: ChipProps) {
  return (
    <span
      title={title}
      className={cx(
        "inline-flex h-[21px] shrink-0 items-center gap-1.5 rounded-full px-2 text-xs font-[550] whitespace-nowrap",
        TONES[tone] ?? TONES.neutral,
        className,
      )}
    >
      {dot && <span aria-hidden="true" className="size-1.5 shrink-0 rounded-full bg-current" />}
      {children}
    </span>
  );
}

export type BadgeVariant = "default" | "success" | "warning" | "danger" | "info";

const BADGE_TONES: Record<BadgeVariant, ChipTone> = {
  default: "neutral",
  success: "good",
  warning: "warn",
  danger: "bad",
  info: "accent",
};

export interface BadgeProps extends Omit<ChipProps, "tone"> {
  variant?: BadgeVariant;
}

export function Badge({ variant = "default", ...rest }: BadgeProps) {
  return <Chip tone={BADGE_TONES[variant] ?? "neutral"} {...rest} />;
}
