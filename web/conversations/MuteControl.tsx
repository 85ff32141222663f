// The notification mute control: a header button (thread panel) and a row
// (details panel). Nothing shows until the setting has arrived.

import { Icon } from "../ui/Icon";
import { cx, HEADER_BUTTON_CLASS } from "../ui/styleClasses";
import { useRoomMute } from "./useRoomMute";

function useMuteView(roomId: string) {
  const { setting, busy, toggle } = useRoomMute(roomId);
  if (!setting) return null;
  const { muted } = setting;
  const label = muted ? "Unmute notifications" : "Mute notifications";
  const title = muted && setting.source === "parent" ? `${label} (muted with its channel)` : label;
  return { muted, busy, toggle, label, title };
}

export function MuteButton({ roomId, className }: { roomId: string; className?: string }) {
  const view = useMuteView(roomId);
  if (!view) return null;
  const { muted, busy, toggle, label, title } = view;
  return (
    <button
      type="button"
      aria-label={label}
      title={title}
      aria-pressed={muted}
      disabled={busy}
      onClick={toggle}
      className={cx(HEADER_BUTTON_CLASS, className)}
    >
      <Icon name={muted ? "bellOff" : "bell"} size={18} />
    </button>
  );
}

export function MuteRow({ roomId }: { roomId: string }) {
  const view = useMuteView(roomId);
  if (!view) return null;
  const { muted, busy, toggle, label, title } = view;
  return (
    <button
      type="button"
      title={title}
      aria-pressed={muted}
      disabled={busy}
      onClick={toggle}
      className="flex w-full items-center gap-2.5 rounded-lg px-2 py-2 text-left text-[13px] text-ink hover:bg-(--bg-hover) disabled:opacity-60"
    >
      <Icon name={muted ? "bellOff" : "bell"} size={16} />
      {label}
    </button>
  );
}
