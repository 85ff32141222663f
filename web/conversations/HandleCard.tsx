// A bold handle in a message and the card about the person, agent or skill
// set it names: opened by hovering (350 ms), focus or a touch held for
// 450 ms; closed by leaving (150 ms), blur, Escape, scrolling or a press
// elsewhere.

import {
  useCallback,
  useEffect,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
  type ReactNode,
} from "react";
import { useDashboardAgentsOptional, useDashboardRoomsOptional } from "../core/DashboardProvider";
import type { Agent } from "../core/dashboardRules";
import { EngineClient } from "../core/engineClient";
import { mentionName } from "../core/mentions";
import { getUiZoom } from "../dashboard/getUiZoom";
import { useTabActive } from "../dashboard/useAppNavigate";
import { AgentAvatar } from "../ui/AgentAvatar";
import { InitialsBadge } from "../ui/InitialsBadge";
import { Portal } from "../ui/Portal";
import { cx } from "../ui/styleClasses";
import { normaliseHandle, parseSkillSets, type SkillSet } from "../skills/skillSetRules";
import type { SkillSetAgent } from "../skills/skillSetRules";
import { CARD_WIDTH_PX, cardAgentRows, placeCard, resolveHandle } from "./handleCardRules";
import { loadSkillSetAgents } from "./skillSetAgentsCache";

export const OPEN_DELAY_MS = 350;
export const CLOSE_DELAY_MS = 150;
export const TOUCH_HOLD_MS = 450;

// Agents run by the service are badged "Managed" once the managed-agent
// overview is read here; until then every agent reads "Agent".
const MANAGED_AGENT_IDS: ReadonlySet<string> = new Set();

function kindBadge(agent: Agent): string {
  if (agent.agent_type === "user") return "Human";
  return MANAGED_AGENT_IDS.has(agent.agent_id) ? "Managed" : "Agent";
}

const BADGE = "rounded-full bg-surface-2 px-1.5 py-0.5 text-[10px] font-medium text-ink-2";

function PresenceDot({ online, size = 10 }: { online: boolean; size?: number }) {
  return (
    <span
      aria-hidden="true"
      className={cx(
        "absolute right-0 bottom-0 rounded-full ring-2 ring-(--bg-elevated)",
        online ? "bg-good" : "bg-surface-3",
      )}
      style={{ width: size, height: size }}
    />
  );
}

function AgentCard({ agent, online }: { agent: Agent; online: boolean }) {
  const present = online && !agent.revoked_at;
  return (
    <div className="flex items-center gap-3">
      <span className="relative inline-flex">
        <AgentAvatar
          name={agent.name}
          agentId={agent.agent_id}
          agentType={agent.agent_type}
          size={40}
        />
        <PresenceDot online={present} />
      </span>
      <div className="min-w-0 flex-1">
        <p className="truncate text-sm font-semibold text-ink">{agent.name}</p>
        <p className="truncate text-xs text-ink-2">@{mentionName(agent)}</p>
        <p className="mt-1 flex items-center gap-1.5 text-[11px] text-ink-2">
          <span className={BADGE}>{kindBadge(agent)}</span>
          <span>{agent.revoked_at ? "Removed" : present ? "Online" : "Offline"}</span>
        </p>
      </div>
    </div>
  );
}

type AgentsLoad =
  { state: "loading" } | { state: "failed" } | { state: "loaded"; list: SkillSetAgent[] };

function useSetAgents(set: string): AgentsLoad {
  const [load, setLoad] = useState<AgentsLoad>({ state: "loading" });
  useEffect(() => {
    const space = EngineClient.getSession().space;
    if (!space) {
      setLoad({ state: "failed" });
      return;
    }
    let current = true;
    loadSkillSetAgents(space, set).then(
      (list) => current && setLoad({ state: "loaded", list }),
      () => current && setLoad({ state: "failed" }),
    );
    return () => {
      current = false;
    };
  }, [set]);
  return load;
}

function SkillSetCard({
  set,
  agents,
  online,
}: {
  set: SkillSet;
  agents: readonly Agent[];
  online: ReadonlySet<string>;
}) {
  const load = useSetAgents(set.id);
  const byId = useMemo(() => new Map(agents.map((a) => [a.agent_id, a])), [agents]);
  const carried = load.state === "loaded" ? load.list : [];
  const { rows, more } = cardAgentRows(carried, online);
  return (
    <div>
      <div className="flex items-center gap-3">
        <InitialsBadge name={set.name} seed={set.id} size={40} square />
        <div className="min-w-0 flex-1">
          <p className="truncate text-sm font-semibold text-ink">{set.name}</p>
          <p className="truncate text-xs text-ink-2">@{set.handle}</p>
          <p className="mt-1 flex items-center gap-1.5 text-[11px] text-ink-2">
            <span className={BADGE}>Skill set</span>
            {load.state === "loaded" && (
              <span>{carried.length === 1 ? "1 agent" : `${carried.length} agents`}</span>
            )}
          </p>
        </div>
      </div>
      <div className="mt-3 border-t border-line pt-2 text-xs">
        {load.state === "loading" && (
          <div aria-label="Loading agents" className="space-y-1.5">
            <div className="h-5 animate-pulse rounded bg-surface-2" />
            <div className="h-5 animate-pulse rounded bg-surface-2" />
          </div>
        )}
        {load.state === "failed" && <p className="text-ink-2">Couldn't load its agents</p>}
        {load.state === "loaded" && carried.length === 0 && (
          <p className="text-ink-2">Not attached to any agent yet</p>
        )}
        {load.state === "loaded" && carried.length > 0 && (
          <>
            <ul className="space-y-1">
              {rows.map((row) => {
                const agent = byId.get(row.agent_id);
                const name = agent?.name ?? row.agent_id;
                return (
                  <li key={row.agent_id} className="flex items-center gap-2">
                    <span className="relative inline-flex">
                      <AgentAvatar
                        name={name}
                        agentId={row.agent_id}
                        agentType={agent?.agent_type}
                        size={20}
                      />
                      <PresenceDot online={online.has(row.agent_id)} size={7} />
                    </span>
                    <span className="truncate text-ink">{name}</span>
                  </li>
                );
              })}
            </ul>
            {more > 0 && <p className="mt-1 text-ink-2">+{more} more</p>}
            <p className="mt-2 text-ink-2">Mentioning it calls the ones in this channel.</p>
          </>
        )}
      </div>
    </div>
  );
}

export interface HandleCardProps {
  handle: string;
  className?: string;
  children?: ReactNode;
}

export function HandleCard({ handle, className, children }: HandleCardProps) {
  if (normaliseHandle(handle) === "here") return <strong className={className}>{children}</strong>;
  return (
    <HandleTrigger handle={handle} className={className}>
      {children}
    </HandleTrigger>
  );
}

function HandleTrigger({ handle, className, children }: HandleCardProps) {
  const agentsSlice = useDashboardAgentsOptional();
  const roomsSlice = useDashboardRoomsOptional();
  const tabActive = useTabActive();
  const [open, setOpen] = useState(false);
  const [place, setPlace] = useState<{ left: number; top: number } | null>(null);
  const trigger = useRef<HTMLElement>(null);
  const card = useRef<HTMLDivElement>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const swallow = useRef(false);

  const later = useCallback((ms: number, next: boolean) => {
    clearTimeout(timer.current);
    timer.current = setTimeout(() => setOpen(next), ms);
  }, []);
  const now = useCallback((next: boolean) => {
    clearTimeout(timer.current);
    setOpen(next);
  }, []);
  useEffect(() => () => clearTimeout(timer.current), []);

  const agents = agentsSlice?.agents ?? [];
  const online = agentsSlice?.onlineAgents ?? new Set<string>();
  const skillSets = useMemo(
    () => parseSkillSets((roomsSlice?.rooms ?? []).filter((r) => r.kind?.type === "skill_set")),
    [roomsSlice?.rooms],
  );
  const target = resolveHandle(handle, agents, skillSets);
  const shown = open && agents.length > 0;

  useEffect(() => {
    if (!shown || !tabActive) return;
    const close = () => now(false);
    const onKey = (e: KeyboardEvent) => e.key === "Escape" && close();
    const onPress = (e: PointerEvent) => {
      const el = e.target as Element | null;
      if (trigger.current?.contains(el) || el?.closest?.("[data-handle-card]")) return;
      close();
    };
    window.addEventListener("keydown", onKey);
    window.addEventListener("scroll", close, true);
    window.addEventListener("pointerdown", onPress, true);
    return () => {
      window.removeEventListener("keydown", onKey);
      window.removeEventListener("scroll", close, true);
      window.removeEventListener("pointerdown", onPress, true);
    };
  }, [shown, tabActive, now]);

  useLayoutEffect(() => {
    if (!shown) {
      setPlace(null);
      return;
    }
    const position = () => {
      const t = trigger.current?.getBoundingClientRect();
      const c = card.current;
      if (!t || !c) return;
      setPlace(
        placeCard(
          t,
          c.offsetHeight,
          { width: window.innerWidth, height: window.innerHeight },
          getUiZoom(),
        ),
      );
    };
    position();
    if (typeof ResizeObserver === "undefined" || !card.current) return;
    const observer = new ResizeObserver(position);
    observer.observe(card.current);
    return () => observer.disconnect();
  }, [shown]);

  return (
    <>
      <strong
        ref={trigger}
        tabIndex={0}
        data-handle={normaliseHandle(handle)}
        className={cx("cursor-default rounded-sm outline-none focus-visible:ring-2", className)}
        onPointerEnter={(e) => e.pointerType !== "touch" && later(OPEN_DELAY_MS, true)}
        onPointerLeave={(e) => e.pointerType !== "touch" && later(CLOSE_DELAY_MS, false)}
        onFocus={() => now(true)}
        onBlur={() => now(false)}
        onPointerDown={(e) => {
          if (e.pointerType !== "touch") return;
          swallow.current = false;
          clearTimeout(timer.current);
          timer.current = setTimeout(() => {
            swallow.current = true;
            setOpen(true);
          }, TOUCH_HOLD_MS);
        }}
        onPointerUp={(e) => {
          if (e.pointerType === "touch" && !swallow.current) now(false);
        }}
        onPointerCancel={(e) => {
          if (e.pointerType === "touch" && !swallow.current) now(false);
        }}
        onPointerMove={(e) => {
          if (e.pointerType === "touch" && !swallow.current && e.buttons !== 0) now(false);
        }}
        onClickCapture={(e) => {
          if (!swallow.current) return;
          swallow.current = false;
          e.preventDefault();
          e.stopPropagation();
        }}
        onContextMenu={(e) => {
          if (swallow.current) e.preventDefault();
        }}
      >
        {children}
      </strong>
      {shown && (
        <Portal>
          <div
            ref={card}
            data-handle-card=""
            role="tooltip"
            onPointerEnter={() => clearTimeout(timer.current)}
            onPointerLeave={(e) => e.pointerType !== "touch" && later(CLOSE_DELAY_MS, false)}
            className="fixed z-50 rounded-2xl border border-line bg-(--bg-elevated) p-3 shadow-pop"
            style={{
              width: CARD_WIDTH_PX,
              left: place?.left ?? 0,
              top: place?.top ?? 0,
              visibility: place ? "visible" : "hidden",
            }}
          >
            {target.kind === "agent" && (
              <AgentCard agent={target.agent} online={online.has(target.agent.agent_id)} />
            )}
            {target.kind === "skill_set" && (
              <SkillSetCard set={target.set} agents={agents} online={online} />
            )}
            {target.kind === "nobody" && (
              <p className="text-sm text-ink-2">No one goes by @{target.handle}</p>
            )}
          </div>
        </Portal>
      )}
    </>
  );
}
