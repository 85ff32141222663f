/**
 * The unread count as an accent pill; nothing for a missing or non-positive
 * count. Counts above 9 read `overflow` ("10+" unless the caller says).
 */
export function UnreadPill({
  count,
  overflow = "10+",
}: {
  count: number | null | undefined;
  overflow?: string;
}) {
  if (count === null || count === undefined || !(count > 0)) return null;
  return (
    <span
      role="img"
      aria-label={`${count} unread`}
      className="inline-flex h-[18px] min-w-[18px] shrink-0 items-center justify-center rounded-full bg-accent-strong px-1.5 text-[11px] leading-none font-semibold text-on-accent tabular-nums"
    >
      {count > 9 ? overflow : count}
    </span>
  );
}
