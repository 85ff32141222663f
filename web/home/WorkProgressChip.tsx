import { cx } from "../ui/styleClasses";
import { WorkProgressMiniRing } from "./WorkProgressRing";
import { workProgressLabel, type WorkProgress } from "./workRules";

export interface WorkProgressChipProps {
  progress: WorkProgress;
  onOpen: () => void;
  className?: string;
}

/** A pill with the mini ring and "done/total"; pressing it opens the steps. */
export function WorkProgressChip({ progress, onOpen, className }: WorkProgressChipProps) {
  return (
    <button
      type="button"
      data-testid="work-progress-chip"
      aria-label={workProgressLabel(progress)}
      onClick={onOpen}
      className={cx(
        "inline-flex h-8 items-center gap-1.5 rounded-full border border-line px-2.5 text-xs font-semibold tabular-nums text-ink-2 hover:bg-(--bg-hover) touch:h-11",
        className,
      )}
    >
      <WorkProgressMiniRing {...progress} />
      <span>
        {progress.done}/{progress.total}
      </span>
    </button>
  );
}
