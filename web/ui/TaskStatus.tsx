import { cx } from "./styleClasses";

export const TASK_STATUSES = ["todo", "in_progress", "blocked", "done", "cancelled"] as const;

export type TaskStatusValue = (typeof TASK_STATUSES)[number];

export const TASK_STATUS_LABELS: Record<TaskStatusValue, string> = {
  todo: "To Do",
  in_progress: "In Progress",
  blocked: "Blocked",
  done: "Done",
  cancelled: "Cancelled",
};

const LOOKS: Record<TaskStatusValue, string> = {
  todo: "bg-(--bg-active) text-(--text-secondary)",
  in_progress: "bg-accent-wash text-accent-ink",
  blocked: "bg-bad-wash text-bad",
  done: "bg-good-wash text-good",
  cancelled: "bg-(--bg-active) text-(--text-tertiary) line-through",
};

function isTaskStatus(value: string): value is TaskStatusValue {
  return (TASK_STATUSES as readonly string[]).includes(value);
}

const PILL =
  "inline-flex h-6 items-center rounded-full px-2.5 text-xs font-medium whitespace-nowrap";

export interface TaskStatusProps {
  status: string;
  /** Makes the pill a select offering every status. */
  onChange?: (status: TaskStatusValue) => void;
  className?: string;
}

export function TaskStatus({ status, onChange, className }: TaskStatusProps) {
  const known = isTaskStatus(status) ? status : "todo";
  const label = isTaskStatus(status) ? TASK_STATUS_LABELS[status] : status;
  if (!onChange) return <span className={cx(PILL, LOOKS[known], className)}>{label}</span>;
  return (
    <select
      aria-label="Status"
      value={known}
      onChange={(e) => {
        if (isTaskStatus(e.target.value)) onChange(e.target.value);
      }}
      className={cx(
        PILL,
        LOOKS[known],
        "cursor-pointer border-0 outline-none focus-visible:ring-2 focus-visible:ring-ink",
        className,
      )}
    >
      {TASK_STATUSES.map((s) => (
        <option key={s} value={s}>
          {TASK_STATUS_LABELS[s]}
        </option>
      ))}
    </select>
  );
}
