// One thread beside (or over) the timeline: its anchor message, the reply
// counter, the replies (virtualised below the header block), who is typing
// and a composer.

import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from "react";
import type { Entry } from "../core/entry";
import { logger } from "../core/logger";
import { isPendingIndex } from "../core/roomSync";
import { copyToClipboard } from "../dashboard/copyToClipboard";
import { useTabActive } from "../dashboard/useAppNavigate";
import { usePhoneWidth } from "../dashboard/useLayoutWidth";
import { EmptyState } from "../ui/EmptyState";
import { Icon } from "../ui/Icon";
import { PageLoader } from "../ui/MascotLoader";
import { MobileHeader } from "../ui/MobileHeader";
import { RowActionSheet, type RowAction } from "../ui/RowActionSheet";
import { useVirtualList } from "../ui/useVirtualList";
import { MessageComposer } from "./MessageComposer";
import { MessageLayoutContext, useElementLayout } from "./MessageLayoutContext";
import { MessageList } from "./MessageList";
import { TypingLine, type Quote, type SenderInfo } from "./MessageParts";
import { MessageRow } from "./MessageRow";
import { useMessageModeration } from "./moderation";
import { MuteButton } from "./MuteControl";
import { entryText } from "./plainText";
import { quoteText, replyCountText } from "./rowRules";
import { UploadRoomContext } from "./UploadRoomContext";
import { EarlierMessagesButton } from "./useOlderPageLoader";
import type { ActiveThread } from "./useRoomThreads";
import { STICK_PX, useThreadPanel } from "./useThreadPanel";

export const REPLY_ESTIMATE_PX = 60;
export const REPLY_OVERSCAN = 10;

export interface ThreadPanelProps {
  thread: ActiveThread;
  /** From the room's thread map. */
  replyCount?: number;
  agentId: string | null | undefined;
  getAgentInfo: (id: string) => SenderInfo;
  onClose: () => void;
  onOpenSteps?: (roomId: string) => void;
  waRoom?: boolean;
}

const estimateSize = () => REPLY_ESTIMATE_PX;

function ReplySheet({
  msg,
  name,
  roomId,
  onReply,
  onClose,
}: {
  msg: Entry;
  name: string;
  roomId: string;
  onReply: (msg: Entry) => void;
  onClose: () => void;
}) {
  const moderation = useMessageModeration(msg, roomId, name);
  const actions: RowAction[] = [];
  if (!isPendingIndex(msg.global_index) && msg.payload?.type === "message")
    actions.push({
      label: "Reply",
      icon: <Icon name="reply" size={16} />,
      onSelect: () => onReply(msg),
    });
  const text = entryText(msg);
  if (text !== "")
    actions.push({
      label: "Copy text",
      icon: <Icon name="copy" size={16} />,
      onSelect: () => {
        copyToClipboard(text).then(
          (ok) => {
            if (!ok) logger.warn("thread", "Failed to copy to clipboard:", "refused");
          },
          (error: unknown) => logger.warn("thread", "Failed to copy to clipboard:", error),
        );
      },
    });
  actions.push(...moderation.sheetRows);
  return (
    <>
      <RowActionSheet title={name} actions={actions} onClose={onClose} />
      {moderation.dialog}
    </>
  );
}

export function ThreadPanel(props: ThreadPanelProps) {
  const { thread, getAgentInfo, onClose } = props;
  const section = useRef<HTMLElement>(null);
  // The rows follow the panel's own width; the header follows the window's.
  const layout = useElementLayout(section);
  const phone = usePhoneWidth();
  const tabActive = useTabActive();
  const [container, setContainer] = useState<HTMLDivElement | null>(null);
  const header = useRef<HTMLDivElement>(null);
  const [margin, setMargin] = useState(0);
  const anchor = useRef<{ index: number; offset: number } | null>(null);
  const scrollToEndRef = useRef<() => void>(() => {});

  const state = useThreadPanel({
    thread,
    getAgentInfo,
    container,
    scrollToEnd: () => scrollToEndRef.current(),
    captureAnchor: () => {
      const first = state.messages[0];
      const at = virtualizer.getMeasurement(0);
      if (!first || !at || !container) return false;
      anchor.current = { index: first.global_index, offset: at.start - container.scrollTop };
      return true;
    },
    restoreAnchor: () => {
      const was = anchor.current;
      anchor.current = null;
      if (!was || !container) return false;
      const i = state.messages.findIndex((e) => e.global_index === was.index);
      const at = i === -1 ? undefined : virtualizer.getMeasurement(i);
      if (!at) return false;
      container.scrollTop = at.start - was.offset;
      state.stickToBottom.current =
        container.scrollHeight - container.scrollTop - container.clientHeight < STICK_PX;
      return true;
    },
  });
  const replies = state.messages;

  const getScrollElement = useCallback(() => container, [container]);
  const getItemKey = useCallback((i: number) => replies[i]?.global_index ?? i, [replies]);
  const virtualizer = useVirtualList<HTMLDivElement, HTMLDivElement>({
    count: replies.length,
    getScrollElement,
    estimateSize,
    overscan: REPLY_OVERSCAN,
    getItemKey,
    scrollMargin: margin,
  });

  scrollToEndRef.current = () => {
    const el = container;
    if (!el) return;
    if (replies.length > 0) virtualizer.scrollToIndex(replies.length - 1, { align: "end" });
    el.scrollTop = el.scrollHeight;
  };

  // The header block's height (and the container's top spacing) is the list's margin.
  useLayoutEffect(() => {
    const el = header.current;
    if (!el || !container) return;
    const measure = () => {
      const top = parseFloat(getComputedStyle(container).paddingTop) || 0;
      setMargin(el.offsetHeight + top);
    };
    measure();
    if (typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(measure);
    observer.observe(el);
    return () => observer.disconnect();
  }, [container]);

  // While at the end, every change of the list keeps the last reply in view.
  useLayoutEffect(() => {
    if (state.stickToBottom.current) scrollToEndRef.current();
  }, [replies, margin, state.stickToBottom]);

  // A quoted reply that is found is centred.
  useEffect(() => {
    if (state.highlighted === null) return;
    const i = replies.findIndex((e) => e.global_index === state.highlighted);
    if (i !== -1) virtualizer.scrollToIndex(i, { align: "center" });
  }, [state.highlighted, replies, virtualizer]);

  const onScroll = () => {
    const el = container;
    if (!el) return;
    state.stickToBottom.current = el.scrollHeight - el.scrollTop - el.clientHeight < STICK_PX;
    state.older.onScroll();
  };

  // Escape closes the panel, unless something else took it: a handler that
  // marked it, or a modal (a sheet, a dialog, the image viewer) that closes on it.
  const close = useRef(onClose);
  close.current = onClose;
  useEffect(() => {
    if (!tabActive) return;
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== "Escape" || event.defaultPrevented) return;
      if (document.querySelector('[aria-modal="true"]')) return;
      close.current();
    };
    document.addEventListener("keydown", onKey);
    return () => document.removeEventListener("keydown", onKey);
  }, [tabActive]);

  const [sheet, setSheet] = useState<Entry | null>(null);
  useEffect(() => setSheet(null), [thread.threadRoomId]);

  const me = state.agentId;
  const nameOf = (id: string) => (id === me ? "You" : getAgentInfo(id).name);
  const chatReplies = replies.filter((e) => e.payload?.type !== "system").length;
  const count = props.replyCount ?? chatReplies;
  const counter = replyCountText(count);
  const replyTarget = state.send.replyTarget;
  const reply: Quote | null = replyTarget
    ? {
        index: replyTarget.global_index,
        name: nameOf(replyTarget.sender),
        text: quoteText(replyTarget),
        loaded: true,
      }
    : null;
  const parentUploads = useMemo(
    () => ({ space: state.space ?? null, room: thread.parentRoomId }),
    [state.space, thread.parentRoomId],
  );
  const threadUploads = useMemo(
    () => ({ space: state.space ?? null, room: thread.threadRoomId }),
    [state.space, thread.threadRoomId],
  );
  const items = virtualizer
    .getVirtualItems()
    .map((item) => ({ ...item, start: item.start - margin, end: item.end - margin }));
  const anchorInfo = getAgentInfo(thread.anchorMessage.sender);

  let content;
  if (state.loading && replies.length === 0) {
    content = <PageLoader label="Loading thread…" />;
  } else if (state.loadError) {
    content = <EmptyState title="Failed to load thread" description="Please try again later" />;
  } else if (replies.length === 0) {
    content = <p className="py-6 text-center text-sm text-ink-3">No replies yet</p>;
  } else {
    content = (
      <UploadRoomContext.Provider value={threadUploads}>
        <MessageList
          layout={layout}
          waRoom={props.waRoom}
          messages={replies}
          agentId={me}
          getAgentInfo={getAgentInfo}
          virtualItems={items}
          totalSize={virtualizer.getTotalSize()}
          measureElement={virtualizer.measureElement}
          highlightedMessageIndex={state.highlighted}
          onLongPress={setSheet}
          onReply={state.send.setReplyTarget}
          onOpenQuote={state.openQuote}
          onOpenSteps={props.onOpenSteps}
          roomId={thread.threadRoomId}
          roomNoun="thread"
          olderExist={state.older.hasMore}
        />
      </UploadRoomContext.Provider>
    );
  }

  const closeButton = (
    <button
      type="button"
      onClick={onClose}
      aria-label="Close thread"
      title="Close thread"
      className="rounded-md p-1 text-ink-2 hover:bg-surface-2"
    >
      <Icon name="close" size={16} />
    </button>
  );

  return (
    <section
      ref={section}
      aria-label="Thread"
      data-focus-panel=""
      data-thread-panel={thread.threadRoomId}
      className="flex h-full min-h-0 w-full flex-col bg-(--bg-base)"
    >
      <MessageLayoutContext.Provider value={layout}>
        {phone ? (
          <MobileHeader
            onBack={onClose}
            title="Thread"
            sub={counter}
            actions={<MuteButton roomId={thread.threadRoomId} />}
          />
        ) : (
          <div className="flex items-center gap-2 border-b border-line px-4 py-2">
            <h2 className="text-sm font-semibold">Thread</h2>
            <span data-thread-count="" className="text-xs text-ink-3">
              {counter}
            </span>
            <span className="flex-1" />
            <MuteButton roomId={thread.threadRoomId} />
            {closeButton}
          </div>
        )}
        <div
          ref={setContainer}
          data-thread-scroll=""
          onScroll={onScroll}
          style={{ overflowAnchor: "none" }}
          className="min-h-0 flex-1 overflow-y-auto pt-2"
        >
          <div ref={header} data-thread-parent="">
            <UploadRoomContext.Provider value={parentUploads}>
              <MessageRow
                layout={layout}
                msg={thread.anchorMessage}
                senderName={anchorInfo.name}
                senderType={anchorInfo.agent_type}
                own={thread.anchorMessage.sender === me}
                onOpenSteps={props.onOpenSteps}
                waRoom={props.waRoom}
              />
            </UploadRoomContext.Provider>
            <div className="my-2 flex items-center gap-2 px-4 text-xs text-ink-3">
              <span>{counter}</span>
              <span className="h-px flex-1 bg-line" />
            </div>
            {!state.loading && !state.loadError && replies.length > 0 && (
              <EarlierMessagesButton
                hasMore={state.older.hasMore}
                loading={state.older.loadingOlder}
                onLoad={() => void state.older.loadOlder()}
                startLabel="Start of the thread"
              />
            )}
          </div>
          {content}
        </div>
        <TypingLine
          ids={state.typing}
          getAgentInfo={getAgentInfo}
          className={layout === "phone" ? "px-3" : "px-4"}
        />
        <MessageComposer
          space={state.space}
          room={thread.threadRoomId}
          onChange={state.onInputChange}
          onSend={(text, files, extras) => state.send.sendRoomMessage(text, files, extras.implicit)}
          placeholder="Reply in thread..."
          implicitTo={state.implicitTarget ? nameOf(state.implicitTarget) : null}
          replyTo={reply}
          onCancelReply={() => state.send.setReplyTarget(null)}
          layout={layout}
        />
      </MessageLayoutContext.Provider>
      {sheet && (
        <ReplySheet
          msg={sheet}
          name={nameOf(sheet.sender)}
          roomId={thread.threadRoomId}
          onReply={state.send.setReplyTarget}
          onClose={() => setSheet(null)}
        />
      )}
    </section>
  );
}
