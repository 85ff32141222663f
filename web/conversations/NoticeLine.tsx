// A small centred (phone) or indented (desktop) line of the timeline: a mark,
// the text and the time.

import type { ReactNode } from "react";
import { cx } from "../ui/styleClasses";
import { useMessageLayout } from "./MessageLayoutContext";

export function rowTime(timestamp: number): string {
  return new Date(timestamp).toLocaleTimeString([], { hour: "2-digit", minute: "2-digit" });
}

export interface NoticeLineProps {
  timestamp: number;
  mark?: ReactNode;
  children?: ReactNode;
}

export function NoticeLine({ timestamp, mark, children }: NoticeLineProps) {
  const layout = useMessageLayout();
  return (
    <div
      data-notice-line=""
      className={cx(
        "flex items-center gap-1.5 py-1 text-xs text-ink-2",
        layout === "phone" ? "justify-center px-3" : "pl-14",
      )}
    >
      {mark}
      <span className="min-w-0">{children}</span>
      <time dateTime={new Date(timestamp).toISOString()} className="flex-none text-[11px]">
        {rowTime(timestamp)}
      </time>
    </div>
  );
}
