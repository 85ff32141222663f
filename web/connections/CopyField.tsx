// One copyable value: a small capitalised label over the value in one
// monospace line, and its copy button.

import { CopyButton } from "../ui/CopyButton";

export interface CopyFieldProps {
  label: string;
  value: string;
  copyLabel?: string;
}

export function CopyField({ label, value, copyLabel }: CopyFieldProps) {
  return (
    <div className="min-w-0">
      <div className="mb-1 text-[11px] font-semibold tracking-wide text-(--text-secondary) uppercase">
        {label}
      </div>
      <div className="flex items-center gap-2">
        <code className="min-w-0 flex-1 truncate font-mono text-[13px]" title={value}>
          {value}
        </code>
        <CopyButton text={value} label={copyLabel ?? `Copy ${label.toLowerCase()}`} />
      </div>
    </div>
  );
}
