// The small pieces of a timeline row: the reply quote, reaction chips, the
// quick-reaction picker, the typing line and the unread jump bar.

import type { ReactionItem } from "../core/roomSync";
import { QUICK_REACTIONS } from "../core/roomSync";
import { AgentAvatar } from "../ui/AgentAvatar";
import { Icon } from "../ui/Icon";
import { cx } from "../ui/styleClasses";
import { newMessagesText, TYPING_AVATARS, typingSentence } from "./rowRules";

export interface Quote {
  index: number;
  name: string;
  text: string;
  loaded: boolean;
}

export function QuoteButton({
  quote,
  onOpenQuote,
}: {
  quote: Quote;
  onOpenQuote?: (index: number) => void;
}) {
  return (
    <button
      type="button"
      data-reply-quote={quote.index}
      title={quote.loaded ? "Go to the original message" : "Load the original message"}
      onClick={() => onOpenQuote?.(quote.index)}
      className="mb-1 flex max-w-full min-w-0 flex-col items-start rounded-md border-l-2 border-accent bg-surface-2 px-2 py-1 text-left text-xs"
    >
      <span className="font-semibold text-ink">
        {quote.loaded ? quote.name : "Original message"}
      </span>
      {quote.text !== "" && <span className="max-w-full truncate text-ink-2">{quote.text}</span>}
    </button>
  );
}

export function Reactions({
  reactions,
  onToggle,
  variant = "desktop",
}: {
  reactions: readonly ReactionItem[];
  onToggle?: (emoji: string) => void;
  variant?: "phone" | "desktop";
}) {
  if (reactions.length === 0) return null;
  const chip = (r: ReactionItem) =>
    cx(
      "inline-flex items-center gap-1 rounded-full border px-1.5 py-0.5 text-xs",
      r.reacted ? "border-accent bg-accent-wash text-accent" : "border-line text-ink-2",
      variant === "phone" && "text-[13px]",
    );
  return (
    <div data-reactions="" className="flex flex-wrap gap-1">
      {reactions.map((r) =>
        onToggle ? (
          <button
            key={r.emoji}
            type="button"
            aria-pressed={r.reacted}
            title={r.reacted ? "Remove your reaction" : "React"}
            aria-label={`${r.emoji} ${r.count}`}
            onClick={() => onToggle(r.emoji)}
            className={chip(r)}
          >
            <span aria-hidden="true">{r.emoji}</span>
            <span aria-hidden="true">{r.count}</span>
          </button>
        ) : (
          <span key={r.emoji} role="img" aria-label={`${r.emoji} ${r.count}`} className={chip(r)}>
            <span aria-hidden="true">{r.emoji}</span>
            <span aria-hidden="true">{r.count}</span>
          </span>
        ),
      )}
    </div>
  );
}

export function QuickReactionPicker({
  reactions,
  onPick,
}: {
  reactions: readonly ReactionItem[];
  onPick: (emoji: string) => void;
}) {
  return (
    <div role="group" aria-label="React" className="flex items-center gap-0.5">
      {QUICK_REACTIONS.map((emoji) => {
        const mine = reactions.some((r) => r.emoji === emoji && r.reacted);
        return (
          <button
            key={emoji}
            type="button"
            aria-label={`React ${emoji}`}
            aria-pressed={mine}
            onClick={() => onPick(emoji)}
            className={cx("rounded-md px-1 text-base hover:bg-surface-2", mine && "bg-accent-wash")}
          >
            {emoji}
          </button>
        );
      })}
    </div>
  );
}

/** A sender's display name and kind ("user" for people). */
export interface SenderInfo {
  name: string;
  agent_type?: string | null;
}

export interface TypingLineProps {
  ids: readonly string[];
  getAgentInfo: (id: string) => SenderInfo;
  className?: string;
  surface?: string;
}

export function TypingLine({ ids, getAgentInfo, className, surface }: TypingLineProps) {
  const typers = ids.map((id) => {
    const info = getAgentInfo(id);
    return {
      id,
      name: info.name,
      type: info.agent_type ?? undefined,
      agent: info.agent_type !== "user",
    };
  });
  return (
    <div
      role="status"
      aria-live="polite"
      data-typing-line=""
      className={cx("flex h-8 items-center gap-2 text-xs text-ink-3", surface, className)}
    >
      {typers.length > 0 && (
        <>
          <span className="flex -space-x-1">
            {typers.slice(0, TYPING_AVATARS).map((t) => (
              <AgentAvatar
                key={t.id}
                name={t.name}
                agentId={t.id}
                agentType={t.type}
                size={16}
                working={t.agent}
              />
            ))}
          </span>
          <span>{typingSentence(typers)}</span>
        </>
      )}
    </div>
  );
}

export function UnreadJumpBar({
  count,
  onJump,
  onDismiss,
}: {
  count: number;
  onJump: () => void;
  onDismiss: () => void;
}) {
  return (
    <div
      data-unread-jump=""
      className="absolute inset-x-0 top-2 z-20 mx-auto flex w-fit items-center gap-1 rounded-full border border-line bg-(--bg-elevated) px-1 text-xs shadow-pop"
    >
      <button
        type="button"
        onClick={onJump}
        className="flex items-center gap-1 rounded-full px-2 py-1 font-medium text-accent"
      >
        <span aria-hidden="true">↑</span>
        {newMessagesText(count)}
      </button>
      <button
        type="button"
        onClick={onDismiss}
        className="rounded-full px-2 py-1 text-ink-3 hover:text-ink"
      >
        Dismiss
      </button>
    </div>
  );
}

export function ToolbarButton({
  label,
  icon,
  onClick,
  disabled,
}: {
  label: string;
  icon: Parameters<typeof Icon>[0]["name"];
  onClick: () => void;
  disabled?: boolean;
}) {
  return (
    <button
      type="button"
      aria-label={label}
      title={label}
      disabled={disabled}
      onClick={onClick}
      className="rounded-md p-1 text-ink-2 hover:bg-surface-2 hover:text-ink disabled:opacity-50"
    >
      <Icon name={icon} size={14} />
    </button>
  );
}
