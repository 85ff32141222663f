const COLOURS: Record<string, string> = {
  low: "var(--ink-4)",
  medium: "var(--info)",
  high: "var(--warn)",
  urgent: "var(--bad)",
};

/** An 8 px dot in the priority's colour, titled with the priority. */
export function PriorityDot({ priority }: { priority: string }) {
  const colour = COLOURS[priority];
  if (colour === undefined) return null;
  return (
    <span
      title={priority.charAt(0).toUpperCase() + priority.slice(1)}
      className="inline-block size-2 shrink-0 rounded-full"
      style={{ backgroundColor: colour }}
    />
  );
}
