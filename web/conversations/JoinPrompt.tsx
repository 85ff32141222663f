// The prompt shown to someone who is not in a room: join it, or why it can't
// be joined.

import { BRAND_BUTTON_CLASS, cx } from "../ui/styleClasses";
import { isJoinable, roomNoun } from "./roomRules";

export interface JoinPromptProps {
  /** The room kind's `type`. */
  kind: unknown;
  /** The action after "Join to", e.g. "post here". */
  what: string;
  onJoin: () => void;
  joining: boolean;
  error?: string | null;
  status?: unknown;
  className?: string;
}

export function JoinPrompt({
  kind,
  what,
  onJoin,
  joining,
  error,
  status,
  className,
}: JoinPromptProps) {
  const noun = roomNoun(kind);
  if (!isJoinable(status)) {
    return (
      <div data-join-prompt="" className={cx("text-center text-[13px] text-ink-2", className)}>
        {`This ${noun} is ${String(status)}, so it can't be joined. Only the people already in it see its messages.`}
      </div>
    );
  }
  return (
    <div
      data-join-prompt=""
      className={cx("flex flex-col items-center gap-2 text-center", className)}
    >
      <p className="text-[13px] text-ink-2">{`You're not in this ${noun} yet. Join to ${what}.`}</p>
      <button type="button" className={BRAND_BUTTON_CLASS} onClick={onJoin} disabled={joining}>
        {joining ? "Joining…" : noun === "Work" ? "Join this Work" : `Join ${noun}`}
      </button>
      {error && (
        <p role="alert" className="text-xs text-bad">
          {error}
        </p>
      )}
    </div>
  );
}
