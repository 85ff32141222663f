// The rows of a timeline as the virtual list asks for them: each placed at
// its offset and measured, with the "New messages" and day dividers before
// it, membership rows for system entries and timeline rows for the rest.

import { memo, useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import type { Entry } from "../core/entry";
import { logger } from "../core/logger";
import { canReact, isPendingIndex } from "../core/roomSync";
import type { ThreadAnchor } from "../core/threadRecords";
import { copyToClipboard } from "../dashboard/copyToClipboard";
import type { VirtualItem } from "../ui/VirtualList";
import { useLongPress } from "../ui/useLongPress";
import { formatAgo } from "../ui/time";
import { cx } from "../ui/styleClasses";
import { senderName } from "../ui/whatsAppSender";
import { HoverToolbar } from "./HoverToolbar";
import type { MessageLayout } from "./MessageLayoutContext";
import { MembershipEventRow } from "./MembershipEventRow";
import {
  QuickReactionPicker,
  Reactions,
  ToolbarButton,
  type Quote,
  type SenderInfo,
} from "./MessageParts";
import { isGroupedWith, readStatus as readStatusOf, type ReadStatus } from "./messagePartsRules";
import { MessageRow } from "./MessageRow";
import { useMessageModeration } from "./moderation";
import { entryText } from "./plainText";
import { reactionItemsOf } from "./reactionItems";
import {
  dayDividerText,
  gapKind,
  quoteText,
  replyCountText,
  ROW_GAP_CLASSES,
  sameLocalDay,
  type RowGap,
} from "./rowRules";

export const COPIED_MS = 1500;
const TAG = "messages";

export interface MessageListProps {
  layout: MessageLayout;
  waRoom?: boolean;
  messages: readonly Entry[];
  agentId: string | null | undefined;
  getAgentInfo: (id: string) => SenderInfo;
  virtualItems: readonly VirtualItem[];
  totalSize: number;
  measureElement: (el: HTMLDivElement | null) => void;
  threadsMap?: ReadonlyMap<number, ThreadAnchor>;
  onReplyInThread?: (entry: Entry) => void;
  onOpenThread?: (threadRoomId: string) => void;
  onOpenSteps?: (roomId: string) => void;
  creatingThreadForIndex?: number | null;
  openThreadRoomId?: string | null;
  highlightedMessageIndex?: number | null;
  onLongPress?: (entry: Entry) => void;
  onReply?: (entry: Entry) => void;
  onOpenQuote?: (index: number) => void;
  onToggleReaction?: (entry: Entry, emoji: string) => void;
  unreadDividerAt?: number;
  readThrough?: number | null;
  /** The room the rows belong to (dialogs and reports). */
  roomId?: string;
  /**
   * Older entries exist before the first row: its day is not known to start
   * there, so it takes no day divider (which would vanish, and move the row,
   * once the older page arrives).
   */
  olderExist?: boolean;
  /** What membership rows call the room ("channel" unless told). */
  roomNoun?: string;
}

export function NewMessagesDivider() {
  return (
    <div role="separator" aria-label="New messages" className="my-2 flex items-center gap-2 px-4">
      <span className="h-px flex-1 bg-bad/60" />
      <span className="text-[11px] font-semibold text-bad">New messages</span>
      <span className="h-px flex-1 bg-bad/60" />
    </div>
  );
}

function DayDivider({ ms }: { ms: number }) {
  return (
    <div data-day-divider="" className="my-2 flex items-center gap-2 px-4 text-[11px] text-ink-3">
      <span className="h-px flex-1 bg-line" />
      <span>{dayDividerText(ms)}</span>
      <span className="h-px flex-1 bg-line" />
    </div>
  );
}

export interface TimelineRowProps {
  layout: MessageLayout;
  waRoom?: boolean;
  msg: Entry;
  prevMsg: Entry | null;
  isOwn: boolean;
  senderName: string;
  senderType?: string | null;
  threadInfo?: ThreadAnchor;
  threadOpen?: boolean;
  onReplyInThread?: (entry: Entry) => void;
  onOpenThread?: (threadRoomId: string) => void;
  onOpenSteps?: (roomId: string) => void;
  isCreatingThread?: boolean;
  isHighlighted?: boolean;
  onLongPress?: (entry: Entry) => void;
  onReply?: (entry: Entry) => void;
  replyParent?: Entry | null;
  replyParentName?: string;
  onOpenQuote?: (index: number) => void;
  onToggleReaction?: (entry: Entry, emoji: string) => void;
  readStatus?: ReadStatus | null;
  gap?: RowGap;
  roomId?: string;
}

export const TimelineRow = memo(function TimelineRow(props: TimelineRowProps) {
  const { msg, isOwn, layout } = props;
  const pending = isPendingIndex(msg.global_index);
  const [picker, setPicker] = useState(false);
  const [copied, setCopied] = useState(false);
  const copiedTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  useEffect(() => () => clearTimeout(copiedTimer.current), []);
  const moderation = useMessageModeration(msg, props.roomId ?? "", props.senderName);
  const longPress = useLongPress(props.onLongPress ? () => props.onLongPress?.(msg) : null);
  const items = reactionItemsOf(msg);
  const toggle =
    props.onToggleReaction && canReact(msg)
      ? (emoji: string) => props.onToggleReaction?.(msg, emoji)
      : undefined;
  const replyParent = msg.payload?.reply_to;
  const quote: Quote | null =
    typeof replyParent === "number"
      ? props.replyParent
        ? {
            index: replyParent,
            name: props.replyParentName ?? "",
            text: quoteText(props.replyParent),
            loaded: true,
          }
        : { index: replyParent, name: "", text: "", loaded: false }
      : null;

  const copy = () => {
    copyToClipboard(entryText(msg)).then(
      (ok) => {
        if (!ok) return;
        setCopied(true);
        clearTimeout(copiedTimer.current);
        copiedTimer.current = setTimeout(() => setCopied(false), COPIED_MS);
      },
      (error: unknown) => logger.warn(TAG, "Failed to copy:", error),
    );
  };

  let toolbar: ReactNode = null;
  if (!(pending && isOwn)) {
    toolbar = (
      <HoverToolbar>
        {picker && toggle ? (
          <QuickReactionPicker
            reactions={items}
            onPick={(emoji) => {
              setPicker(false);
              toggle(emoji);
            }}
          />
        ) : (
          <>
            {toggle && (
              <ToolbarButton label="Add reaction" icon="react" onClick={() => setPicker(true)} />
            )}
            {props.onReply &&
              !pending &&
              msg.sender !== "system" &&
              msg.payload?.type === "message" && (
                <ToolbarButton label="Reply" icon="reply" onClick={() => props.onReply?.(msg)} />
              )}
            <ToolbarButton
              label={copied ? "Copied" : "Copy message"}
              icon={copied ? "check" : "copy"}
              onClick={copy}
            />
            {props.onReplyInThread && !pending && (
              <ToolbarButton
                label={props.isCreatingThread ? "Creating thread..." : "Reply in thread"}
                icon="thread"
                disabled={props.isCreatingThread}
                onClick={() =>
                  props.threadInfo
                    ? props.onOpenThread?.(props.threadInfo.threadRoomId)
                    : props.onReplyInThread?.(msg)
                }
              />
            )}
            {moderation.rights.report && (
              <ToolbarButton
                label="Report message"
                icon="alert"
                onClick={() => moderation.start("report")}
              />
            )}
            {moderation.rights.block && (
              <ToolbarButton
                label={moderation.blockLabel}
                icon="ban"
                onClick={() => moderation.start("block")}
              />
            )}
          </>
        )}
      </HoverToolbar>
    );
  }

  const thread = props.threadInfo;
  const chip =
    thread && props.onOpenThread ? (
      <button
        type="button"
        data-thread-chip=""
        aria-current={props.threadOpen ? "true" : undefined}
        onClick={() => props.onOpenThread?.(thread.threadRoomId)}
        className={cx(
          "rounded-md px-1.5 py-0.5 text-xs font-medium text-accent hover:bg-accent-wash",
          props.threadOpen && "bg-accent-wash",
        )}
      >
        {replyCountText(thread.messageCount)}
        {thread.lastActivityAt !== undefined && ` · ${formatAgo(thread.lastActivityAt)}`}
      </button>
    ) : null;

  return (
    <div
      className={layout === "phone" ? ROW_GAP_CLASSES[props.gap ?? "turn"] : undefined}
      onMouseLeave={() => setPicker(false)}
    >
      <MessageRow
        layout={layout}
        msg={msg}
        grouped={isGroupedWith(msg, props.prevMsg) && props.prevMsg?.payload?.type !== "system"}
        senderName={props.senderName}
        senderType={props.senderType}
        sending={pending}
        readStatus={props.readStatus}
        highlighted={props.isHighlighted}
        own={isOwn}
        quote={quote}
        onOpenQuote={props.onOpenQuote}
        onOpenSteps={props.onOpenSteps}
        waRoom={props.waRoom}
        reactions={
          items.length > 0 ? (
            <Reactions reactions={items} onToggle={toggle} variant={layout} />
          ) : null
        }
        footer={chip}
        actions={toolbar}
        rowProps={longPress}
      />
      {moderation.dialog}
    </div>
  );
});

export function MessageList(props: MessageListProps) {
  const { messages, agentId, getAgentInfo, layout } = props;
  const self = agentId ?? null;
  const nameOf = (id: string) => (id === self ? "You" : getAgentInfo(id).name);
  const byIndex = useMemo(() => new Map(messages.map((e) => [e.global_index, e])), [messages]);

  return (
    <div style={{ height: props.totalSize, position: "relative", width: "100%" }}>
      {props.virtualItems.map((item) => {
        const msg = messages[item.index];
        if (!msg) return null;
        const prev = item.index > 0 ? (messages[item.index - 1] ?? null) : null;
        const divider = item.index === (props.unreadDividerAt ?? -1);
        const newDay = prev
          ? !sameLocalDay(prev.timestamp_ms, msg.timestamp_ms)
          : !props.olderExist;
        const pending = isPendingIndex(msg.global_index);
        const own = msg.sender === self;
        const parentIndex = msg.payload?.reply_to;
        const parent = typeof parentIndex === "number" ? byIndex.get(parentIndex) : undefined;
        const info = getAgentInfo(msg.sender);
        return (
          <div
            key={item.key as string | number}
            ref={props.measureElement}
            data-index={item.index}
            style={{
              position: "absolute",
              top: 0,
              left: 0,
              width: "100%",
              transform: `translateY(${item.start}px)`,
            }}
          >
            {divider && <NewMessagesDivider />}
            {newDay && <DayDivider ms={msg.timestamp_ms} />}
            {msg.payload?.type === "system" ? (
              <MembershipEventRow msg={msg} nameOf={nameOf} roomNoun={props.roomNoun} />
            ) : (
              <TimelineRow
                layout={layout}
                waRoom={props.waRoom}
                msg={msg}
                prevMsg={prev}
                isOwn={own}
                senderName={info.name}
                senderType={info.agent_type}
                threadInfo={props.threadsMap?.get(msg.global_index)}
                threadOpen={
                  !!props.openThreadRoomId &&
                  props.threadsMap?.get(msg.global_index)?.threadRoomId === props.openThreadRoomId
                }
                onReplyInThread={props.onReplyInThread}
                onOpenThread={props.onOpenThread}
                onOpenSteps={props.onOpenSteps}
                isCreatingThread={props.creatingThreadForIndex === msg.global_index}
                isHighlighted={props.highlightedMessageIndex === msg.global_index}
                onLongPress={props.onLongPress}
                onReply={props.onReply}
                replyParent={parent ?? null}
                replyParentName={
                  parent
                    ? parent.sender === self
                      ? "You"
                      : senderName(parent, getAgentInfo(parent.sender).name)
                    : undefined
                }
                onOpenQuote={props.onOpenQuote}
                onToggleReaction={props.onToggleReaction}
                readStatus={own ? readStatusOf(msg.global_index, props.readThrough, pending) : null}
                gap={gapKind(msg, prev, divider)}
                roomId={props.roomId}
              />
            )}
          </div>
        );
      })}
    </div>
  );
}
