import type { EntryState } from "./agentEntries";
import { cx } from "../ui/styleClasses";

/** The 7 px dot of a shown status: accent with a halo at work, green online, muted otherwise. */
export function StatusDot({ state }: { state: EntryState }) {
  return (
    <span
      aria-hidden="true"
      data-state={state}
      className={cx(
        "inline-block size-[7px] shrink-0 rounded-full",
        state === "work" &&
          "bg-(--accent) shadow-[0_0_0_3px_color-mix(in_srgb,var(--accent)_25%,transparent)]",
        state === "on" && "bg-good",
        state === "idle" && "bg-(--text-tertiary)",
        state === "off" && "bg-(--text-tertiary) opacity-60",
      )}
    />
  );
}
