// Receipt marks on the member's own messages, and the badge of WhatsApp customers.

import { cx } from "../ui/styleClasses";
import type { ReadStatus } from "./messagePartsRules";

export function ReadTick({ status, className }: { status: ReadStatus; className?: string }) {
  const label = status === "read" ? "Read" : "Sent";
  return (
    <span
      role="img"
      data-read-status={status}
      title={label}
      aria-label={label}
      className={cx("inline-flex", status === "read" ? "text-accent" : "text-ink-2", className)}
    >
      <svg
        width={status === "read" ? 16 : 12}
        height={12}
        viewBox={status === "read" ? "0 0 16 12" : "0 0 12 12"}
        aria-hidden="true"
        focusable="false"
        fill="none"
        stroke="currentColor"
        strokeWidth={1.6}
        strokeLinecap="round"
        strokeLinejoin="round"
      >
        <path d="M1.5 6.5 4.5 9.5 10.5 2.5" />
        {status === "read" && <path d="M7.5 9.5 13.5 2.5" />}
      </svg>
    </span>
  );
}

export function WaBadge({ className }: { className?: string }) {
  return (
    <span
      data-wa-badge=""
      title="WhatsApp customer"
      aria-label="WhatsApp customer"
      className={cx("rounded bg-good-wash px-1 text-[10px] font-semibold text-good", className)}
    >
      WA
    </span>
  );
}

export function FoldControl({
  expanded,
  lines,
  onToggle,
}: {
  expanded: boolean;
  lines: number;
  onToggle: () => void;
}) {
  return (
    <button
      type="button"
      data-fold-control=""
      aria-expanded={expanded}
      onClick={onToggle}
      className="mt-1 rounded text-xs font-medium text-accent outline-none hover:underline focus-visible:ring-2 focus-visible:ring-ink"
    >
      {expanded ? "Show less" : `Show full reply · ${lines} lines`}
    </button>
  );
}
