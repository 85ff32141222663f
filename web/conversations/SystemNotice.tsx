// A notice written by the system or by a Work: one line with a kind icon,
// collapsed to its first sentence for Work notices, with "See more" when
// there is more to read; Work cards of other rooms under it.

import { useLayoutEffect, useRef, useState, type HTMLAttributes, type ReactNode } from "react";
import { fileParts } from "../core/attachmentRules";
import type { Entry } from "../core/entry";
import { Icon, type IconName } from "../ui/Icon";
import { cx } from "../ui/styleClasses";
import { AttachmentList } from "./AttachmentList";
import { EmbedList, WorkCard } from "./EmbedList";
import { MessageBody } from "./MessageBody";
import type { MessageLayout } from "./MessageLayoutContext";
import {
  collapseWorkNotice,
  noticeKind,
  readEmbeds,
  trimWorkNotice,
  type NoticeKind,
} from "./messagePartsRules";
import { rowTime } from "./NoticeLine";
import { entryText } from "./plainText";

const ICONS: Record<NoticeKind, IconName> = {
  started: "play",
  done: "check",
  complete: "check",
  workflow: "list",
  info: "info",
};

export interface SystemNoticeProps {
  msg: Entry;
  highlighted?: boolean;
  footer?: ReactNode;
  actions?: ReactNode;
  rowProps?: HTMLAttributes<HTMLDivElement>;
  onOpenSteps?: (roomId: string) => void;
  variant?: MessageLayout;
  /** The room the notice is in; its own Work is not repeated as a card. */
  roomId?: string;
}

export function SystemNotice({
  msg,
  highlighted = false,
  footer,
  actions,
  rowProps,
  onOpenSteps,
  variant,
  roomId,
}: SystemNoticeProps) {
  const kind = noticeKind(msg.payload?.message_id);
  const work = kind !== "info";
  const full = work ? trimWorkNotice(entryText(msg)) : entryText(msg);
  const short = work ? collapseWorkNotice(full) : full;
  const [expanded, setExpanded] = useState(false);
  const [overflows, setOverflows] = useState(false);
  const line = useRef<HTMLDivElement>(null);
  const collapsed = !expanded && !highlighted;

  useLayoutEffect(() => {
    const el = line.current;
    if (!el || !collapsed) return;
    const body = el.querySelector("[data-message-body]");
    const blocks = body ? body.children.length : 0;
    setOverflows(
      blocks > 1 || el.scrollHeight > el.clientHeight + 2 || el.scrollWidth > el.clientWidth + 1,
    );
  }, [collapsed, short]);

  const embeds = readEmbeds(msg.payload?.embeds);
  const otherWorks = embeds.filter((e) => e.type === "steps" && e.room_id !== roomId);
  const rest = embeds.filter((e) => e.type !== "steps");
  const showToggle = short !== full || overflows || expanded;

  return (
    <div
      {...rowProps}
      data-system-notice=""
      data-notice-kind={kind}
      className={cx("group relative py-1 text-xs text-ink-2", rowProps?.className)}
    >
      <div className="flex items-start gap-1.5">
        <Icon name={ICONS[kind]} size={12} className="mt-[3px] flex-none" />
        <div
          ref={line}
          className={cx(
            "min-w-0 flex-1",
            collapsed && "h-[18px] overflow-hidden [&_[data-message-body]>*:first-child]:truncate",
          )}
        >
          <span className="sr-only">{work ? "Work: " : "System: "}</span>
          <MessageBody text={collapsed ? short : full} variant={variant} className="text-xs" />
        </div>
        {showToggle && (
          <button
            type="button"
            className="flex-none text-xs font-medium text-accent hover:underline"
            onClick={() => setExpanded((e) => !e)}
          >
            {expanded ? "See less" : "See more"}
          </button>
        )}
        <time className="flex-none text-[11px]">{rowTime(msg.timestamp_ms)}</time>
        {actions}
      </div>
      <AttachmentList files={fileParts(msg)} variant={variant} />
      {rest.length > 0 && <EmbedList embeds={rest} onOpenSteps={onOpenSteps} />}
      {otherWorks.length > 0 && (
        <div data-work-cards="" className="mt-1.5 flex flex-col gap-1.5 pl-4">
          {otherWorks.map((e) => (
            <WorkCard key={e.room_id} roomId={e.room_id} onOpenSteps={onOpenSteps} />
          ))}
        </div>
      )}
      {footer}
    </div>
  );
}
