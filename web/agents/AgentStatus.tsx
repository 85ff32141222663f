// An agent's live status line as text, and as a small button that opens its
// "Recent activity" popover: the status with its log, loaded on opening.

import {
  useContext,
  useEffect,
  useLayoutEffect,
  useRef,
  useState,
  type CSSProperties,
  type MouseEvent as ReactMouseEvent,
  type RefObject,
} from "react";
import { useAuthStateOptional } from "../core/AuthProvider";
import {
  formatAgentStatus,
  loadAgentStatus,
  type AgentStatusAnswer,
  type AgentStatusLine,
} from "../core/agentStatus";
import { getUiZoom } from "../dashboard/getUiZoom";
import { TabContext } from "../dashboard/TabContext";
import { Portal } from "../ui/Portal";
import { cx } from "../ui/styleClasses";
import { formatAgo } from "../ui/time";
import { useTicker } from "../ui/useTicker";
import { placeActivityPopover, popoverMaxHeight, POPOVER_WIDTH } from "./agentStatusRules";
import { useAgentStatusLine, useRoomLabel } from "./useAgentStatusLine";

export const MAX_ACTIVITY_LINES = 10;

export interface AgentStatusTextProps {
  agentId: string;
  prefix?: string;
  className?: string;
}

export function AgentStatusText({ agentId, prefix = "", className }: AgentStatusTextProps) {
  const line = useAgentStatusLine(agentId);
  const label = useRoomLabel(agentId);
  if (!line) return null;
  return <span className={className}>{prefix + formatAgentStatus(line, label)}</span>;
}

/** The 6 px dot of a status line: accent with a halo while working, muted otherwise. */
function LineDot({ state }: { state: AgentStatusLine["state"] }) {
  return (
    <span
      aria-hidden="true"
      className={cx(
        "inline-block size-1.5 shrink-0 rounded-full",
        state === "working"
          ? "bg-(--accent) shadow-[0_0_0_2px_color-mix(in_srgb,var(--accent)_25%,transparent)]"
          : "bg-(--text-tertiary)",
      )}
    />
  );
}

export interface AgentStatusButtonProps {
  agentId: string;
  agentName?: string;
  className?: string;
}

export function AgentStatusButton({ agentId, agentName, className }: AgentStatusButtonProps) {
  const line = useAgentStatusLine(agentId);
  const label = useRoomLabel(agentId);
  const [open, setOpen] = useState(false);
  const button = useRef<HTMLButtonElement>(null);
  if (!line) return null;
  const text = formatAgentStatus(line, label);
  const name = agentName ? `${agentName}: ` : "";
  return (
    <>
      <button
        ref={button}
        type="button"
        title={text}
        aria-label={`${name}${text}. Show recent activity`}
        aria-expanded={open}
        aria-haspopup="dialog"
        className={cx(
          "inline-flex max-w-full min-w-0 items-center gap-1.5 rounded-md px-1 text-[12px] text-(--text-secondary) hover:bg-(--bg-hover)",
          className,
        )}
        onClick={(event) => {
          event.preventDefault();
          event.stopPropagation();
          setOpen((was) => !was);
        }}
      >
        <LineDot state={line.state} />
        <span className="truncate">{text}</span>
      </button>
      {open && (
        <ActivityPopover
          agentId={agentId}
          agentName={agentName}
          anchor={button}
          onClose={(refocus) => {
            setOpen(false);
            if (refocus) button.current?.focus();
          }}
        />
      )}
    </>
  );
}

type Load = { kind: "loading" } | { kind: "failed" } | { kind: "ok"; answer: AgentStatusAnswer };

interface ActivityPopoverProps {
  agentId: string;
  agentName: string | undefined;
  anchor: RefObject<HTMLButtonElement | null>;
  /** `refocus`: the focus goes back to the button (Escape). */
  onClose: (refocus: boolean) => void;
}

const stop = (event: ReactMouseEvent) => event.stopPropagation();

function ActivityPopover({ agentId, agentName, anchor, onClose }: ActivityPopoverProps) {
  const space = useAuthStateOptional()?.space ?? null;
  const label = useRoomLabel(agentId);
  const { active } = useContext(TabContext);
  const [load, setLoad] = useState<Load>(() => (space ? { kind: "loading" } : { kind: "failed" }));
  const [place, setPlace] = useState<{ left: number; top: number } | null>(null);
  const panel = useRef<HTMLDivElement>(null);
  const closeRef = useRef(onClose);
  closeRef.current = onClose;
  useTicker(60_000);

  useEffect(() => {
    if (!space) return;
    let current = true;
    void loadAgentStatus(space, agentId).then((answer) => {
      if (!current) return;
      setLoad(answer ? { kind: "ok", answer } : { kind: "failed" });
    });
    return () => {
      current = false;
    };
  }, [space, agentId]);

  // Measured while invisible, then placed; again whenever its content changes.
  useLayoutEffect(() => {
    const button = anchor.current;
    const element = panel.current;
    if (!button || !element) return;
    const box = button.getBoundingClientRect();
    setPlace(
      placeActivityPopover({
        button: { left: box.left, top: box.top, bottom: box.bottom },
        height: element.getBoundingClientRect().height,
        viewport: { width: window.innerWidth, height: window.innerHeight },
        zoom: getUiZoom(),
      }),
    );
  }, [anchor, load]);

  useEffect(() => {
    if (!active) return;
    const inside = (target: EventTarget | null, ...elements: (Element | null)[]) =>
      target instanceof Node && elements.some((element) => element?.contains(target));
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== "Escape" || event.defaultPrevented) return;
      event.preventDefault();
      closeRef.current(true);
    };
    const onPress = (event: PointerEvent) => {
      if (!inside(event.target, panel.current, anchor.current)) closeRef.current(false);
    };
    const onScroll = (event: Event) => {
      if (!inside(event.target, panel.current)) closeRef.current(false);
    };
    window.addEventListener("keydown", onKey, true);
    document.addEventListener("pointerdown", onPress, true);
    document.addEventListener("scroll", onScroll, true);
    return () => {
      window.removeEventListener("keydown", onKey, true);
      document.removeEventListener("pointerdown", onPress, true);
      document.removeEventListener("scroll", onScroll, true);
    };
  }, [active, anchor]);

  const style: CSSProperties = {
    position: "fixed",
    width: POPOVER_WIDTH,
    maxHeight: popoverMaxHeight(window.innerHeight / getUiZoom()),
    left: place?.left ?? 0,
    top: place?.top ?? 0,
    visibility: place ? "visible" : "hidden",
  };
  return (
    <Portal>
      <div
        ref={panel}
        role="dialog"
        aria-label={agentName ? `${agentName}: recent activity` : "Recent activity"}
        data-activity-popover=""
        style={style}
        className="z-50 overflow-y-auto rounded-xl border border-(--border-strong) bg-(--bg-elevated) p-3 shadow-(--float-shadow)"
        onClick={stop}
        onMouseDown={stop}
        onPointerDown={stop}
      >
        <h3 className="mb-2 text-[13px] font-semibold text-ink">Recent activity</h3>
        <ActivityBody load={load} label={label} />
      </div>
    </Portal>
  );
}

function ActivityBody({ load, label }: { load: Load; label: (roomId: string) => string }) {
  if (load.kind === "loading") {
    return <p className="text-[13px] text-(--text-secondary)">Loading…</p>;
  }
  if (load.kind === "failed") {
    return <p className="text-[13px] text-(--text-secondary)">Couldn't load recent activity</p>;
  }
  const lines = [...load.answer.log].sort((a, b) => b.at_ms - a.at_ms).slice(0, MAX_ACTIVITY_LINES);
  if (lines.length === 0) {
    return <p className="text-[13px] text-(--text-secondary)">Nothing recent</p>;
  }
  const now = Date.now();
  return (
    <ul className="flex flex-col gap-2">
      {lines.map((line, i) => (
        <li key={`${line.at_ms}-${i}`} className="flex items-start gap-2">
          <span className="pt-1.5">
            <LineDot state={line.state} />
          </span>
          <div className="min-w-0 flex-1">
            <p className="text-[13px] [overflow-wrap:anywhere] text-ink">{line.text}</p>
            <p className="text-xs text-(--text-tertiary)">
              {line.room_id ? `${line.state} · ${label(line.room_id)}` : line.state}
            </p>
          </div>
          <span className="shrink-0 text-xs text-(--text-tertiary)">
            {formatAgo(line.at_ms, now)}
          </span>
        </li>
      ))}
    </ul>
  );
}
