// One entry's look: the system row, the blocked-sender placeholder, a
// WhatsApp customer's message, the phone bubble or the desktop line.

import { useState, type HTMLAttributes, type ReactNode } from "react";
import { isBlockedMessageShown, showBlockedMessage, useIsBlocked } from "../core/blocksStore";
import type { Entry } from "../core/entry";
import { AgentAvatar, InitialsAvatar } from "../ui/AgentAvatar";
import { Spinner } from "../ui/Spinner";
import { cx } from "../ui/styleClasses";
import { isExternalWhatsAppSender, whatsAppSenderName } from "../ui/whatsAppSender";
import { AttachmentList } from "./AttachmentList";
import { EmbedList } from "./EmbedList";
import { useMessageLayout, type MessageLayout } from "./MessageLayoutContext";
import { MessageBody } from "./MessageBody";
import { QuoteButton, type Quote } from "./MessageParts";
import type { ReadStatus } from "./messagePartsRules";
import { FoldControl, ReadTick, WaBadge } from "./ReadTick";
import { revealKey } from "./rowRules";
import { SystemNotice } from "./SystemNotice";
import { useRowState } from "./useRowState";
import { WaReplyChip } from "./WaBlockView";

export interface MessageRowProps {
  layout?: MessageLayout;
  msg: Entry;
  grouped?: boolean;
  senderName: string;
  senderType?: string | null;
  external?: boolean;
  sending?: boolean;
  readStatus?: ReadStatus | null;
  highlighted?: boolean;
  footer?: ReactNode;
  reactions?: ReactNode;
  actions?: ReactNode;
  rowProps?: HTMLAttributes<HTMLDivElement>;
  onOpenSteps?: (roomId: string) => void;
  own?: boolean;
  quote?: Quote | null;
  onOpenQuote?: (index: number) => void;
  waRoom?: boolean;
}

function BlockedPlaceholder({ onShow }: { onShow: () => void }) {
  return (
    <div data-blocked-message="" className="flex items-center gap-2 px-4 py-1 text-xs text-ink-3">
      <span>Message from a blocked user</span>
      <button type="button" onClick={onShow} className="font-medium text-accent hover:underline">
        Show
      </button>
    </div>
  );
}

export function MessageRow(props: MessageRowProps) {
  const { msg, own = false, highlighted = false } = props;
  const layout = useMessageLayout(props.layout);
  const blocked = useIsBlocked(msg.sender);
  const key = revealKey(msg);
  const [revealed, setRevealed] = useState(() => isBlockedMessageShown(key));
  if (msg.sender === "system" || msg.payload?.type === "system") {
    return (
      <SystemNotice
        msg={msg}
        highlighted={highlighted}
        footer={props.footer}
        actions={props.actions}
        rowProps={props.rowProps}
        onOpenSteps={props.onOpenSteps}
        variant={layout}
      />
    );
  }
  if (blocked && !own && !highlighted && !revealed) {
    return (
      <BlockedPlaceholder
        onShow={() => {
          showBlockedMessage(key);
          setRevealed(true);
        }}
      />
    );
  }
  return <ChatRow {...props} layout={layout} />;
}

function ChatRow(props: MessageRowProps & { layout: MessageLayout }) {
  const { msg, layout, own = false, grouped = false, highlighted = false, sending = false } = props;
  const whatsApp = isExternalWhatsAppSender(msg);
  const name = whatsApp ? whatsAppSenderName(msg) : props.senderName;
  const type = whatsApp ? undefined : (props.senderType ?? undefined);
  const state = useRowState(msg, highlighted, !!props.waRoom);
  const agent = !whatsApp && type !== undefined && type !== "user";
  const avatar = whatsApp ? (
    <InitialsAvatar name={name} size={layout === "phone" ? 28 : 24} />
  ) : (
    <AgentAvatar
      name={name}
      agentId={msg.sender}
      agentType={type}
      size={layout === "phone" ? 28 : 24}
    />
  );
  const time = sending ? (
    <Spinner className="size-3" />
  ) : (
    <time className="text-[11px] text-ink-3" dateTime={new Date(msg.timestamp_ms).toISOString()}>
      {state.time}
    </time>
  );
  const tick = props.readStatus ? <ReadTick status={props.readStatus} /> : null;
  const body =
    state.text.trim() !== "" ? (
      <div className={cx(state.folded && "relative max-h-[300px] overflow-hidden")}>
        <MessageBody text={state.text} variant={layout} waChips={state.waChips} />
      </div>
    ) : null;
  const fold =
    state.length.long && !highlighted ? (
      <FoldControl
        expanded={state.expanded}
        lines={state.length.lines}
        onToggle={() => state.setExpanded(!state.expanded)}
      />
    ) : null;
  const quote = props.quote ? (
    <QuoteButton quote={props.quote} onOpenQuote={props.onOpenQuote} />
  ) : null;
  const files =
    state.files.length > 0 ? <AttachmentList files={state.files} variant={layout} /> : null;
  const embeds = <EmbedList embeds={msg.payload?.embeds} onOpenSteps={props.onOpenSteps} />;
  const meta =
    props.reactions || props.footer ? (
      <div
        className={cx(
          "mt-1 flex flex-wrap items-center gap-2",
          own && layout === "phone" && "justify-end",
        )}
      >
        {props.reactions}
        {props.footer}
      </div>
    ) : null;
  const header = (
    <div className="flex items-baseline gap-1.5">
      <span className="text-sm font-semibold text-ink">{name}</span>
      {whatsApp && <WaBadge />}
      {agent && (
        <span
          title="AI agent"
          className="rounded bg-surface-2 px-1 text-[10px] font-semibold text-ink-2"
        >
          AI
        </span>
      )}
      {time}
      {tick}
    </div>
  );
  const rowClass = cx(
    "group relative",
    highlighted && "rounded-lg ring-2 ring-accent/60 bg-accent-wash/40",
    state.fresh && "animate-[row-in_180ms_ease-out]",
  );

  if (layout === "phone") {
    return (
      <div
        {...props.rowProps}
        data-message-row={msg.global_index}
        data-own={own ? "" : undefined}
        className={cx(rowClass, "flex px-3", own ? "justify-end" : "gap-2")}
      >
        {!own && <div className="w-7 shrink-0">{!grouped && avatar}</div>}
        <div className={cx("flex min-w-0 max-w-[85%] flex-col", own && "items-end")}>
          {(body || quote) && (
            <div
              className={cx(
                "rounded-2xl px-3 py-2",
                own ? "bg-accent text-on-accent" : "bg-surface-2",
              )}
            >
              {!own && !grouped && header}
              {quote}
              {body}
              {fold}
              {whatsApp && state.waReply && <WaReplyChip reply={state.waReply} />}
              {own && (
                <div className="mt-0.5 flex justify-end gap-1 opacity-80">
                  {time}
                  {tick}
                </div>
              )}
            </div>
          )}
          {files}
          {embeds}
          {meta}
          {props.actions}
        </div>
      </div>
    );
  }

  return (
    <div
      {...props.rowProps}
      data-message-row={msg.global_index}
      data-own={own ? "" : undefined}
      className={cx(rowClass, "flex gap-2 px-4 py-0.5 hover:bg-surface-2/50", !grouped && "pt-2")}
    >
      <div className="flex w-6 shrink-0 justify-center pt-0.5">
        {!grouped ? avatar : sending ? <Spinner className="size-3" /> : tick}
      </div>
      <div className="min-w-0 flex-1" title={grouped ? state.time : undefined}>
        {!grouped && header}
        {quote}
        {body}
        {whatsApp && state.waReply && <WaReplyChip reply={state.waReply} />}
        {files}
        {embeds}
        {fold}
        {meta}
      </div>
      {props.actions}
    </div>
  );
}
