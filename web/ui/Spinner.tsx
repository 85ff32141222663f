import { cx } from "./styleClasses";

/** A spinning ring; the size comes from a size class (24 px by default). */
export function Spinner({ className = "size-6" }: { className?: string }) {
  return (
    <span
      role="status"
      aria-label="Loading"
      className={cx(
        "inline-block shrink-0 animate-spin rounded-full border-2 border-accent/30 border-t-accent",
        className,
      )}
    />
  );
}
