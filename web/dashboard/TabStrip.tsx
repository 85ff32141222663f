// The strip of in-app tabs above the page column (wide layouts only):
// labels, icons, unread and unsaved marks, closing, a New tab button,
// keyboard moves and drag to reorder.

import {
  useEffect,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
  type KeyboardEvent as ReactKeyboardEvent,
  type PointerEvent as ReactPointerEvent,
  type ReactNode,
} from "react";
import { useLocation, useNavigate } from "react-router";
import { Icon } from "../ui/Icon";
import { AgentAvatar } from "../ui/AgentAvatar";
import {
  channelGlyph,
  docGlyph,
  skillGlyph,
  skillSetGlyph,
  taskGlyph,
  worksGlyph,
} from "../ui/roomGlyphs";
import { cx } from "../ui/styleClasses";
import { getUiZoom } from "./getUiZoom";
import { useLayoutStore } from "./layoutLinks";
import { tabLook, type TabLook } from "./tabLook";
import {
  activateTab,
  MAX_TABS,
  moveTab,
  openNewTab,
  soloTabOf,
  useIsTabBusy,
  useIsWideScreen,
  useTabsState,
  type Tab,
} from "./tabsStore";
import { closeTabAsking, goToTab } from "./useTabsBinding";
import { findByAttribute } from "./findByAttribute";

/** Sideways movement before a press on a tab becomes a drag. */
export const DRAG_THRESHOLD_PX = 5;

const KIND_GLYPHS: Record<string, ReactNode> = {
  task: taskGlyph,
  doc: docGlyph,
  skill: skillGlyph,
  skill_set: skillSetGlyph,
  steps: worksGlyph,
};

function TabIcon({ look, peerName }: { look: TabLook; peerName?: string }) {
  if (look.kind === "dm" && look.peer) {
    return <AgentAvatar name={peerName ?? look.label} agentId={look.peer} size={16} />;
  }
  if (look.kind === "page") return <Icon name="page" size={16} />;
  return <>{KIND_GLYPHS[look.kind] ?? channelGlyph}</>;
}

interface Drag {
  id: string;
  pointerId: number;
  startX: number;
  startIndex: number;
  step: number;
  dragging: boolean;
  offset: number;
  target: number;
}

interface TabItemProps {
  tab: Tab;
  index: number;
  look: TabLook;
  peerName?: string;
  active: boolean;
  solo: boolean;
  separated: boolean;
  shift: number;
  dragged: boolean;
  dragOffset: number;
  onPress: () => void;
  onClose: () => void;
  onPointerDown: (event: ReactPointerEvent<HTMLDivElement>) => void;
  onPointerMove: (event: ReactPointerEvent<HTMLDivElement>) => void;
  onPointerUp: (event: ReactPointerEvent<HTMLDivElement>) => void;
  onPointerDrop: () => void;
}

function TabItem(props: TabItemProps) {
  const { tab, index, look, peerName, active, solo, separated, shift, dragged, dragOffset } = props;
  const busy = useIsTabBusy(tab.id);
  return (
    <div
      data-tab-id={tab.id}
      className={cx(
        "group relative flex h-full min-w-[112px] max-w-[240px] flex-[0_1_240px] items-center rounded-t-lg",
        active
          ? "bg-(--bg-base) font-semibold text-ink"
          : "text-(--text-secondary) hover:bg-(--bg-hover)",
        separated &&
          "before:absolute before:top-2.5 before:bottom-2.5 before:left-0 before:w-px before:bg-(--border-default)",
        dragged ? "z-10" : "transition-transform duration-150",
      )}
      style={{
        transform: dragged
          ? `translateX(${dragOffset}px)`
          : shift
            ? `translateX(${shift}px)`
            : undefined,
      }}
      onPointerDown={props.onPointerDown}
      onPointerMove={props.onPointerMove}
      onPointerUp={props.onPointerUp}
      onPointerCancel={props.onPointerDrop}
      onLostPointerCapture={props.onPointerDrop}
      onMouseDown={(event) => {
        // No autoscroll from a middle press: it closes the tab.
        if (event.button === 1) event.preventDefault();
      }}
      onAuxClick={(event) => {
        if (event.button === 1 && !solo) {
          event.preventDefault();
          props.onClose();
        }
      }}
    >
      <button
        type="button"
        role="tab"
        data-tab-index={index}
        aria-selected={active}
        tabIndex={active ? 0 : -1}
        title={look.label}
        onClick={props.onPress}
        className="flex h-full min-w-0 flex-1 items-center gap-2 pr-1 pl-3 text-left text-[13px] outline-none focus-visible:ring-2 focus-visible:ring-(--accent) focus-visible:ring-inset"
      >
        <span className="flex size-4 shrink-0 items-center justify-center">
          <TabIcon look={look} peerName={peerName} />
        </span>
        <span className="min-w-0 flex-1 truncate">{look.label}</span>
        {!active && look.count > 0 && (
          <span
            role="img"
            aria-label={`${look.count} unread`}
            className="size-2 shrink-0 rounded-full bg-(--accent)"
          />
        )}
        {busy && (
          <span
            role="img"
            aria-label="Unsaved changes"
            className="size-2 shrink-0 rounded-full border-2 border-(--text-secondary)"
          />
        )}
      </button>
      {!solo && (
        <button
          type="button"
          data-tab-close=""
          aria-label={`Close ${look.label}`}
          tabIndex={-1}
          onClick={props.onClose}
          className={cx(
            "mr-1.5 flex size-5 shrink-0 items-center justify-center rounded-md text-(--text-tertiary) hover:bg-(--bg-active) hover:text-ink",
            active
              ? "opacity-100"
              : "opacity-0 group-focus-within:opacity-100 group-hover:opacity-100",
          )}
        >
          <Icon name="close" size={12} />
        </button>
      )}
    </div>
  );
}

export function TabStrip() {
  const wide = useIsWideScreen();
  const { tabs, activeId } = useTabsState();
  const location = useLocation();
  const navigate = useNavigate();
  const { rooms, agents, currentAgentId } = useLayoutStore();
  const list = useRef<HTMLDivElement>(null);
  // The drag as the pointer handlers see it (events may outrun renders);
  // the state copy only draws it.
  const dragRef = useRef<Drag | null>(null);
  const [drag, setDragState] = useState<Drag | null>(null);
  const setDrag = (next: Drag | null) => {
    dragRef.current = next;
    setDragState(next);
  };
  const justDragged = useRef(false);
  const refocus = useRef<string | null>(null);

  const solo = tabs.length === 0;
  const shown = solo ? [soloTabOf(location.pathname + location.search)] : tabs;
  const frontId = solo ? shown[0]!.id : activeId;

  const data = useMemo(() => {
    const roomById = new Map(rooms.map((room) => [room.room_id, room]));
    const agentById = new Map(agents.map((agent) => [agent.agent_id, agent]));
    return {
      room: (id: string) => roomById.get(id),
      agent: (id: string) => agentById.get(id),
      me: currentAgentId,
    };
  }, [rooms, agents, currentAgentId]);

  // A tab that disappears during a drag ends it.
  useEffect(() => {
    const current = dragRef.current;
    if (current && !tabs.some((tab) => tab.id === current.id)) {
      dragRef.current = null;
      setDragState(null);
    }
  }, [drag, tabs]);

  useLayoutEffect(() => {
    if (refocus.current === null) return;
    const id = refocus.current;
    refocus.current = null;
    findByAttribute(list.current, "data-tab-id", id)
      ?.querySelector<HTMLElement>('[role="tab"]')
      ?.focus();
  });

  useEffect(() => {
    if (!wide || frontId === null) return;
    findByAttribute(list.current, "data-tab-id", frontId)?.scrollIntoView?.({
      block: "nearest",
      inline: "nearest",
    });
  }, [frontId, wide]);

  if (!wide) return null;

  const press = (tab: Tab) => {
    if (justDragged.current || solo) return;
    if (tab.id !== activeId && activateTab(tab.id)) goToTab(navigate, tab);
  };

  const focusTab = (index: number) =>
    list.current?.querySelector<HTMLElement>(`[data-tab-index="${index}"]`)?.focus();

  const onKeyDown = (event: ReactKeyboardEvent<HTMLDivElement>) => {
    const current = (event.target as HTMLElement).closest<HTMLElement>("[data-tab-index]");
    if (!current) return;
    const index = Number(current.dataset.tabIndex);
    const n = shown.length;
    const to: Record<string, number> = {
      ArrowLeft: event.altKey ? Math.max(0, index - 1) : (index - 1 + n) % n,
      ArrowRight: event.altKey ? Math.min(n - 1, index + 1) : (index + 1) % n,
      Home: 0,
      End: n - 1,
    };
    const target = to[event.key];
    if (target === undefined) return;
    event.preventDefault();
    if (event.altKey) {
      if (solo) return;
      const id = shown[index]!.id;
      refocus.current = id;
      moveTab(id, target);
    } else {
      focusTab(target);
    }
  };

  const stepOf = (): number => {
    const items = list.current?.querySelectorAll<HTMLElement>("[data-tab-id]");
    if (!items || items.length === 0) return 1;
    const zoom = getUiZoom();
    if (items.length > 1) {
      const gap = items[1]!.getBoundingClientRect().left - items[0]!.getBoundingClientRect().left;
      if (gap > 0) return gap / zoom;
    }
    return Math.max(1, items[0]!.getBoundingClientRect().width / zoom);
  };

  const pointerDown = (tab: Tab, index: number) => (event: ReactPointerEvent<HTMLDivElement>) => {
    if (event.button !== 0 || solo) return;
    if ((event.target as HTMLElement).closest("[data-tab-close]")) return;
    setDrag({
      id: tab.id,
      pointerId: event.pointerId,
      startX: event.clientX,
      startIndex: index,
      step: stepOf(),
      dragging: false,
      offset: 0,
      target: index,
    });
  };

  const pointerMove = (event: ReactPointerEvent<HTMLDivElement>) => {
    const drag = dragRef.current;
    if (!drag || drag.pointerId !== event.pointerId) return;
    const dx = (event.clientX - drag.startX) / getUiZoom();
    if (!drag.dragging && Math.abs(dx) < DRAG_THRESHOLD_PX) return;
    if (!drag.dragging) event.currentTarget.setPointerCapture(event.pointerId);
    const n = shown.length;
    const offset = Math.max(
      -drag.startIndex * drag.step,
      Math.min((n - 1 - drag.startIndex) * drag.step, dx),
    );
    const target = Math.max(0, Math.min(n - 1, drag.startIndex + Math.round(offset / drag.step)));
    setDrag({ ...drag, dragging: true, offset, target });
  };

  const pointerUp = (event: ReactPointerEvent<HTMLDivElement>) => {
    const ended = dragRef.current;
    if (!ended || ended.pointerId !== event.pointerId) return;
    setDrag(null);
    if (!ended.dragging) return;
    justDragged.current = true;
    setTimeout(() => {
      justDragged.current = false;
    }, 0);
    moveTab(ended.id, ended.target);
  };

  const shiftOf = (index: number): number => {
    if (!drag?.dragging) return 0;
    const { startIndex, target, step } = drag;
    if (target > startIndex && index > startIndex && index <= target) return -step;
    if (target < startIndex && index < startIndex && index >= target) return step;
    return 0;
  };

  const full = tabs.length >= MAX_TABS;

  return (
    <div
      data-tab-strip=""
      data-window-drag=""
      className="flex h-9 shrink-0 items-end gap-0 bg-(--sidebar) pl-1"
    >
      <div
        ref={list}
        role="tablist"
        aria-label="Open tabs"
        onKeyDown={onKeyDown}
        className="scroll-quiet flex h-full min-w-0 flex-1 items-end overflow-x-auto"
      >
        {shown.map((tab, index) => {
          const look = tabLook(tab, data);
          const active = tab.id === frontId;
          const before = shown[index - 1];
          return (
            <TabItem
              key={tab.id}
              tab={tab}
              index={index}
              look={look}
              peerName={look.peer ? data.agent(look.peer)?.name : undefined}
              active={active}
              solo={solo}
              separated={index > 0 && !active && before !== undefined && before.id !== frontId}
              shift={shiftOf(index)}
              dragged={drag?.dragging === true && drag.id === tab.id}
              dragOffset={drag?.id === tab.id ? drag.offset : 0}
              onPress={() => press(tab)}
              onClose={() => closeTabAsking(navigate, tab.id)}
              onPointerDown={pointerDown(tab, index)}
              onPointerMove={pointerMove}
              onPointerUp={pointerUp}
              onPointerDrop={() => setDrag(null)}
            />
          );
        })}
      </div>
      <button
        type="button"
        aria-label="New tab"
        disabled={full}
        title={full ? `Up to ${MAX_TABS} tabs` : "New tab"}
        onClick={() => {
          if (full) return;
          const tab = openNewTab("/dashboard");
          if (tab) goToTab(navigate, tab);
        }}
        className={cx(
          "mx-1 mb-1 flex size-7 shrink-0 items-center justify-center rounded-md text-(--text-tertiary) hover:bg-(--bg-hover) hover:text-ink",
          "disabled:cursor-not-allowed disabled:opacity-40",
        )}
      >
        <Icon name="plus" size={14} />
      </button>
    </div>
  );
}
