// The page at "/dashboard/rooms/:room": the timeline with its unread jump
// bar, others' typing line, the auto-mention switch and the composer, in a
// phone or desktop layout chosen from the pane's width, with the side panels
// (thread, Work steps, details) beside it or, on narrow screens, over it.

import { useRef, useState, type ReactNode } from "react";
import type { Entry } from "../core/entry";
import { logger } from "../core/logger";
import { canReact as entryAcceptsReactions, isPendingIndex } from "../core/roomSync";
import { copyToClipboard } from "../dashboard/copyToClipboard";
import { WorkStepsPanel } from "../home/WorkStepsPanel";
import { useWideLayout } from "../dashboard/useLayoutWidth";
import { EmptyState } from "../ui/EmptyState";
import { Icon } from "../ui/Icon";
import { PageLoader } from "../ui/MascotLoader";
import { RowActionSheet, type RowAction } from "../ui/RowActionSheet";
import { cx } from "../ui/styleClasses";
import { MessageComposer } from "./MessageComposer";
import { MessageLayoutContext, useElementLayout, type MessageLayout } from "./MessageLayoutContext";
import { MessageList } from "./MessageList";
import { QuickReactionPicker, TypingLine, UnreadJumpBar } from "./MessageParts";
import { ModerationDialogHost, useMessageModeration } from "./moderation";
import { entryText } from "./plainText";
import { reactionItemsOf } from "./reactionItems";
import { InviteModal } from "./InviteModal";
import { JoinPrompt } from "./JoinPrompt";
import { MissingRoom } from "./MissingRoom";
import { RoomDetailsPanel } from "./RoomDetailsPanel";
import { RoomDialogs } from "./RoomDialogs";
import { DesktopRoomHeader, PhoneRoomHeader } from "./RoomHeader";
import { ThreadPanel } from "./ThreadPanel";
import { UploadRoomContext } from "./UploadRoomContext";
import { useRoomController, type ActiveThread, type RoomController } from "./useRoomController";
import { MORE_BELOW_FADE_CLASS, useMoreBelow } from "./useMoreBelow";
import { useBottomKeeper } from "./useRoomScroll";

const SIX_DAYS_MS = 6 * 24 * 60 * 60 * 1000;

/** The sheet's time: short weekday and time within 6 days, else day, month and time. */
export function sheetTime(ms: number, now = Date.now()): string {
  const d = new Date(ms);
  const time = d.toLocaleTimeString("en-US", { hour: "numeric", minute: "2-digit" });
  if (now - ms < SIX_DAYS_MS)
    return `${d.toLocaleDateString("en-US", { weekday: "short" })} ${time}`;
  return `${d.toLocaleDateString("en-US", { day: "numeric", month: "short" })} ${time}`;
}

function MessageSheet({ c, msg }: { c: RoomController; msg: Entry }) {
  const name = msg.sender === c.identity.agentId ? "You" : c.people.getDisplayName(msg.sender);
  const moderation = useMessageModeration(msg, c.identity.room, name);
  const close = () => c.sheet.open(null);
  const actions: RowAction[] = [];
  if (c.membership.isMember && !isPendingIndex(msg.global_index) && msg.payload?.type === "message")
    actions.push({
      label: "Reply",
      icon: <Icon name="reply" size={16} />,
      onSelect: () => c.compose.setReply(msg),
    });
  const thread = c.threads.map.get(msg.global_index);
  if (thread)
    actions.push({
      label: "View thread",
      icon: <Icon name="thread" size={16} />,
      onSelect: () => c.threads.open(thread.threadRoomId),
    });
  else if (
    c.membership.isMember &&
    !isPendingIndex(msg.global_index) &&
    msg.payload?.type === "message"
  )
    actions.push({
      label: "Reply in thread",
      icon: <Icon name="thread" size={16} />,
      onSelect: () => c.threads.replyIn(msg.global_index, msg),
    });
  actions.push({
    label: "Copy message",
    icon: <Icon name="copy" size={16} />,
    onSelect: () => {
      copyToClipboard(entryText(msg)).then(
        (ok) => {
          if (!ok) logger.warn("room", "Failed to copy to clipboard:", "refused");
        },
        (error: unknown) => logger.warn("room", "Failed to copy to clipboard:", error),
      );
    },
  });
  actions.push(...moderation.sheetRows);
  const title = `${name} · ${sheetTime(msg.timestamp_ms)}`;
  return (
    <>
      <RowActionSheet title={title} actions={actions} onClose={close} />
      {c.react && entryAcceptsReactions(msg) && (
        <SheetReactions
          msg={msg}
          onPick={(emoji) => {
            c.react?.(msg, emoji);
            close();
          }}
        />
      )}
      <span data-sheet-when="" hidden>
        {sheetTime(msg.timestamp_ms)}
      </span>
    </>
  );
}

function SheetReactions({ msg, onPick }: { msg: Entry; onPick: (emoji: string) => void }) {
  return (
    <div className="fixed inset-x-0 top-4 z-[60] mx-auto w-fit rounded-full border border-line bg-(--bg-elevated) px-2 py-1 shadow-pop">
      <QuickReactionPicker reactions={reactionItemsOf(msg)} onPick={onPick} />
    </div>
  );
}

function TimelineArea({ c, layout }: { c: RoomController; layout: "phone" | "desktop" }) {
  const { scroll, messages } = c;
  useBottomKeeper(scroll.scrollContainer);
  const moreBelow = useMoreBelow(scroll.scrollContainer);
  const items = scroll.virtualizer.getVirtualItems();
  const kind = c.membership.kind === "task" ? "task" : "channel";

  let content;
  if (messages.loading && messages.visible.length === 0) {
    content = <PageLoader size="lg" label="Loading messages…" />;
  } else if (!c.membership.isMember && messages.visible.length === 0) {
    const status = typeof c.membership.status === "string" ? c.membership.status : "";
    content = (
      <EmptyState
        title="Messages are for members"
        description={
          status === "closed" || status === "archived"
            ? `This ${kind} is ${status}: only the people already in it see its messages.`
            : `Join this ${kind} to see what has been said here.`
        }
      />
    );
  } else if (messages.visible.length === 0) {
    content = (
      <EmptyState
        title="No messages yet"
        description="Messages here reach every agent in the channel."
      />
    );
  } else {
    content = (
      <UploadRoomContext.Provider value={c.attachmentRoom}>
        <MessageList
          layout={layout}
          messages={messages.visible}
          agentId={c.identity.agentId}
          getAgentInfo={c.people.getAgentInfo}
          virtualItems={items}
          totalSize={scroll.virtualizer.getTotalSize()}
          measureElement={scroll.virtualizer.measureElement}
          highlightedMessageIndex={messages.highlightedIndex}
          onLongPress={(entry) => c.sheet.open(entry)}
          onReply={c.membership.isMember ? c.compose.setReply : undefined}
          onOpenQuote={c.openQuote}
          onOpenSteps={c.panels.openSteps}
          onToggleReaction={c.react}
          unreadDividerAt={c.unread.dividerAt}
          readThrough={messages.readThrough}
          roomId={c.identity.room}
          olderExist={messages.olderExist}
          threadsMap={c.threads.map}
          onReplyInThread={
            c.membership.isMember
              ? (entry) => c.threads.replyIn(entry.global_index, entry)
              : undefined
          }
          onOpenThread={c.threads.open}
          creatingThreadForIndex={c.threads.creatingForIndex}
          openThreadRoomId={c.threads.active?.threadRoomId ?? null}
        />
      </UploadRoomContext.Provider>
    );
  }

  return (
    <div className="relative min-h-0 flex-1">
      {c.unread.jumpShown && (
        <UnreadJumpBar
          count={c.unread.count}
          onJump={c.unread.jump}
          onDismiss={c.unread.dismissJump}
        />
      )}
      {messages.loadingOlder && (
        <div className="absolute inset-x-0 top-2 z-10 mx-auto w-fit rounded-full bg-(--bg-elevated) px-3 py-1 text-xs text-ink-2 shadow-pop">
          Loading older messages...
        </div>
      )}
      <div
        ref={scroll.setScrollContainer}
        data-timeline=""
        onScroll={scroll.handleScroll}
        onWheel={scroll.markUserScroll}
        onTouchMove={scroll.markUserScroll}
        onKeyDown={scroll.markUserScroll}
        onPointerDown={scroll.startScrollbarDrag}
        tabIndex={-1}
        style={{ overflowAnchor: "none" }}
        className={cx("h-full overflow-y-auto outline-none", moreBelow && MORE_BELOW_FADE_CLASS)}
      >
        <div
          className={cx(
            "mx-auto w-full max-w-[720px] min-[1600px]:max-w-[880px]",
            layout === "phone" ? "px-0" : "px-2",
          )}
        >
          {content}
        </div>
      </div>
    </div>
  );
}

function AutoMentionSwitch({ c }: { c: RoomController }) {
  const owner = c.compose.autoMention.owner;
  if (!owner || !c.membership.isMember) return null;
  const on = c.compose.autoMention.on;
  return (
    <div className="flex justify-end px-4 pb-1">
      <button
        type="button"
        role="switch"
        aria-checked={on}
        onClick={() => c.compose.autoMention.set(!on)}
        className="flex items-center gap-1.5 text-xs text-ink-2"
      >
        <span
          className={cx(
            "relative h-3.5 w-6 rounded-full transition-colors",
            on ? "bg-accent" : "bg-surface-3",
          )}
        >
          <span
            className={cx(
              "absolute top-0.5 size-2.5 rounded-full bg-white transition-[left]",
              on ? "left-3" : "left-0.5",
            )}
          />
        </span>
        Auto-mention @{owner.handle}
      </button>
    </div>
  );
}

/** Where a side panel sits: a column beside the room, or over it in overlay mode. */
function SidePanelFrame({
  overlay,
  width,
  label,
  children,
}: {
  overlay: boolean;
  width: string;
  label: string;
  children: ReactNode;
}) {
  return (
    <div
      data-side-panel={label}
      className={cx(
        "flex min-h-0 flex-col bg-(--bg-base)",
        overlay
          ? "fixed inset-y-0 right-0 z-40 w-full shadow-pop sm:max-w-[420px]"
          : cx("h-full shrink-0 border-l border-line", width),
      )}
    >
      {children}
    </div>
  );
}

export interface RoomPanelSpotProps {
  c: RoomController;
  layout: MessageLayout;
  overlay: boolean;
}

/**
 * The thread panel: the open thread (`c.threads.active`). Drawn only while a
 * thread is open; closing goes through `c.threads.setActive(null)`.
 */
function ThreadPanelSpot({ c, thread }: RoomPanelSpotProps & { thread: ActiveThread }) {
  return (
    <ThreadPanel
      thread={thread}
      replyCount={c.threads.map.get(thread.anchorIndex)?.messageCount}
      agentId={c.identity.agentId}
      getAgentInfo={c.people.getAgentInfo}
      onClose={() => c.threads.setActive(null)}
      onOpenSteps={(roomId) => c.panels.openSteps(roomId)}
    />
  );
}

/**
 * The Work steps panel: the steps of `roomId` (`c.panels.steps`), inside the
 * room's upload context. Drawn only while no thread is open; closing goes
 * through `c.panels.setSteps(null)`.
 */
function StepsPanelSpot({ c, roomId }: RoomPanelSpotProps & { roomId: string }) {
  const me = c.identity.agentId;
  return (
    <WorkStepsPanel
      roomId={roomId}
      onClose={() => c.panels.setSteps(null)}
      getAgentName={(id) => (id === me ? "You" : c.people.getDisplayName(id))}
      currentAgentId={me}
      viewingStepsRoom={roomId === c.identity.room}
      mobileHeader
    />
  );
}

function DetailsPanelHost({ c, overlay }: { c: RoomController; overlay: boolean }) {
  const d = c.panels.details;
  const chat = c.messages.chat;
  return (
    <>
      {overlay && (
        <div
          data-details-backdrop=""
          aria-hidden="true"
          onClick={d.close}
          className="fixed inset-0 z-30 bg-black/40"
        />
      )}
      <SidePanelFrame overlay={overlay} width="w-[340px]" label="details">
        <RoomDetailsPanel
          room={c.identity.room}
          roomName={c.identity.roomName}
          agentId={c.identity.agentId}
          agents={c.identity.agents}
          roomMeta={{
            kind: c.identity.kind,
            status: c.membership.status,
            name: c.identity.detailsName,
            created_at_ms: c.identity.meta?.created_at_ms,
          }}
          roomMembers={c.identity.members}
          isMember={c.membership.isMember}
          typingAgents={c.typing.all}
          messageCount={chat.length}
          lastMessageAt={chat.at(-1)?.timestamp_ms ?? null}
          onlineAgents={c.identity.onlineAgents}
          copiedId={c.panels.copiedId}
          onClose={d.close}
          onOpenSteps={d.openSteps}
          onCopyRoomId={d.copyRoomId}
          onUpdateTaskStatus={d.updateTaskStatus}
          onChangeAssignee={d.changeAssignee}
          onChangeRole={d.changeRole}
          onKickMember={d.kickMember}
          onInvite={d.invite}
          onEditRoom={d.editRoom}
          onArchiveRoom={d.archiveRoom}
          onDeleteRoom={d.deleteRoom}
          onJoin={d.join}
          joining={c.membership.joining}
          joinError={c.membership.joinError}
        />
      </SidePanelFrame>
    </>
  );
}

function RoomInvite({ c }: { c: RoomController }) {
  const { invite } = c;
  if (!invite.showInviteModal) return null;
  return (
    <InviteModal
      agents={c.identity.agents}
      currentMembers={c.identity.members.map((m) => m.agent_id)}
      invites={invite.invites}
      myRole={c.identity.myRole ?? "member"}
      onToggleAgent={(id, selected) => (selected ? invite.addInvite(id) : invite.removeInvite(id))}
      onChangeRole={invite.setInviteRole}
      onInvite={() => void invite.handleInvite()}
      onClose={invite.resetInvite}
      inviting={invite.inviting}
    />
  );
}

export default function RoomView() {
  const pane = useRef<HTMLDivElement>(null);
  const layout = useElementLayout(pane);
  const wide = useWideLayout();
  const overlay = layout === "phone" || !wide;
  const c = useRoomController({ overlayPanels: overlay });
  const [main, setMain] = useState<HTMLDivElement | null>(null);
  const name = c.identity.roomName;
  const placeholder = c.identity.dm ? `Message ${name}` : `Message #${name}`;
  const phoneHeader = layout === "phone" && !wide;

  if (c.identity.missing) {
    return (
      <div ref={pane} data-room={c.identity.room} data-room-pane="" className="flex h-full w-full">
        <MissingRoom narrow={!wide} />
      </div>
    );
  }

  return (
    <div
      data-room={c.identity.room}
      className="flex h-[calc(100*var(--vh))] min-h-0 w-full lg:h-full"
    >
      <MessageLayoutContext.Provider value={layout}>
        <div ref={pane} data-room-pane="" className="flex min-w-0 flex-1">
          <div
            ref={setMain}
            data-room-main=""
            className="relative flex min-h-0 min-w-0 flex-1 flex-col"
          >
            {phoneHeader ? <PhoneRoomHeader c={c} /> : <DesktopRoomHeader c={c} />}
            <TimelineArea c={c} layout={layout} />
            <div className="mx-auto w-full max-w-[720px] min-[1600px]:max-w-[880px]">
              <TypingLine
                ids={c.typing.others}
                getAgentInfo={c.people.getAgentInfo}
                className={layout === "phone" ? "px-3" : "px-4"}
              />
              <AutoMentionSwitch c={c} />
              {c.membership.isMember ? (
                <MessageComposer
                  space={c.identity.space}
                  room={c.identity.room}
                  onChange={c.compose.onInputChange}
                  onSend={(text, files, extras) => c.compose.send(text, files, extras.implicit)}
                  placeholder={placeholder}
                  implicitTo={c.compose.implicitTarget}
                  replyTo={c.compose.reply}
                  onCancelReply={c.compose.cancelReply}
                  initialDraft={c.compose.initialDraft}
                  layout={layout}
                  dropZone={layout === "desktop" ? main : null}
                />
              ) : (
                <JoinPrompt
                  kind={c.membership.kind}
                  what="post here"
                  onJoin={c.membership.join}
                  joining={c.membership.joining}
                  error={c.membership.joinError}
                  status={c.membership.status}
                  className="px-4 py-4"
                />
              )}
            </div>
          </div>
        </div>
        {c.threads.active && (
          <SidePanelFrame overlay={overlay} width="w-[400px]" label="thread">
            <ThreadPanelSpot c={c} layout={layout} overlay={overlay} thread={c.threads.active} />
          </SidePanelFrame>
        )}
        {c.panels.steps !== null && !c.threads.active && (
          <SidePanelFrame overlay={overlay} width="w-[380px]" label="steps">
            <UploadRoomContext.Provider value={c.attachmentRoom}>
              <StepsPanelSpot c={c} layout={layout} overlay={overlay} roomId={c.panels.steps} />
            </UploadRoomContext.Provider>
          </SidePanelFrame>
        )}
        {c.panels.info && <DetailsPanelHost c={c} overlay={overlay} />}
        {c.sheet.message && <MessageSheet c={c} msg={c.sheet.message} />}
        <RoomDialogs c={c} />
        <RoomInvite c={c} />
        <ModerationDialogHost roomId={c.identity.room} />
      </MessageLayoutContext.Provider>
    </div>
  );
}
