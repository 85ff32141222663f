import { useEffect, useRef, useState } from "react";
import { Icon } from "./Icon";
import { cx } from "./styleClasses";

export interface CopyButtonProps {
  text: string;
  label?: string;
  ariaLabel?: string;
  /** Colours of the button, in place of the default ones. */
  className?: string;
}

const LOOK =
  "text-ink-2 hover:bg-(--bg-hover) hover:text-ink active:bg-(--bg-active) focus-visible:ring-ink";

/** How long the button reads "Copied". */
export const COPIED_MS = 1500;

/** The copy command over an off-screen text area, for pages without the async clipboard. */
function copyWithCommand(text: string): void {
  const area = document.createElement("textarea");
  area.value = text;
  area.setAttribute("readonly", "");
  area.style.position = "fixed";
  area.style.top = "-1000px";
  area.style.left = "-1000px";
  area.style.opacity = "0";
  document.body.appendChild(area);
  try {
    area.select();
    if (!document.execCommand("copy")) throw new Error("copy command refused");
  } finally {
    area.remove();
  }
}

export function CopyButton({ text, label = "Copy", ariaLabel, className }: CopyButtonProps) {
  const [copied, setCopied] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);

  useEffect(() => () => clearTimeout(timer.current), []);

  const copy = async () => {
    try {
      if (navigator.clipboard?.writeText && window.isSecureContext) {
        await navigator.clipboard.writeText(text);
      } else {
        copyWithCommand(text);
      }
      setCopied(true);
      clearTimeout(timer.current);
      timer.current = setTimeout(() => setCopied(false), COPIED_MS);
    } catch {
      window.prompt("Copy this:", text);
    }
  };

  return (
    <button
      type="button"
      onClick={() => void copy()}
      aria-label={copied ? undefined : ariaLabel}
      className={cx(
        "inline-flex h-7 items-center gap-1.5 rounded-md px-2 text-xs font-medium",
        "transition-colors duration-150 outline-none focus-visible:ring-2",
        className ?? LOOK,
      )}
    >
      <Icon name={copied ? "check" : "copy"} size={14} />
      {copied ? "Copied" : label}
    </button>
  );
}
