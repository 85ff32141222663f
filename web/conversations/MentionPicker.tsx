// The at-sign picker of the composer: people and agents of the space, skill
// sets with a handle, and "here", ranked against what follows the at sign.

import {
  useEffect,
  useId,
  useImperativeHandle,
  useMemo,
  useState,
  type KeyboardEvent,
  type Ref,
} from "react";
import { useAuthState } from "../core/AuthProvider";
import type { Agent } from "../core/dashboardRules";
import { useDashboardAgentsOptional, useDashboardRoomsOptional } from "../core/DashboardProvider";
import { mentionName } from "../core/mentions";
import { parseSkillSets, type SkillSet } from "../skills/skillSetRules";
import { AgentAvatar } from "../ui/AgentAvatar";
import { Icon } from "../ui/Icon";
import { cx } from "../ui/styleClasses";
import {
  nameWords,
  rankMentions,
  type MentionAtCaret,
  type MentionCandidate,
} from "./mentionRules";

export type MentionOption =
  | { kind: "agent"; handle: string; agent: Agent }
  | { kind: "set"; handle: string; set: SkillSet }
  | { kind: "here"; handle: "here" };

export interface MentionPickerHandle {
  /** True when the key was handled (and must not be passed on). */
  handleKey: (e: KeyboardEvent) => boolean;
}

export interface MentionPickerProps {
  mention: MentionAtCaret | null;
  handleRef: Ref<MentionPickerHandle>;
  onPick: (handle: string) => void;
  onDismiss: () => void;
  onActive?: (id: string | null) => void;
}

/** Every candidate the picker ranks. */
export function mentionCandidates(
  agents: readonly Agent[],
  sets: readonly SkillSet[],
  me: string | null | undefined,
): MentionCandidate<MentionOption>[] {
  const out: MentionCandidate<MentionOption>[] = [];
  for (const agent of agents) {
    if (agent.revoked_at || agent.agent_id === me) continue;
    const handle = mentionName(agent);
    out.push({
      handle,
      words: [...nameWords(agent.name), agent.agent_id.toLowerCase()],
      group: 0,
      label: agent.name.toLowerCase(),
      value: { kind: "agent", handle, agent },
    });
  }
  for (const set of sets) {
    if (!set.handle || set.status === "archived") continue;
    out.push({
      handle: set.handle,
      words: nameWords(set.name),
      group: 1,
      label: set.name.toLowerCase(),
      value: { kind: "set", handle: set.handle, set },
    });
  }
  out.push({
    handle: "here",
    words: ["everyone"],
    group: 2,
    label: "here",
    value: { kind: "here", handle: "here" },
  });
  return out;
}

export function MentionPicker({
  mention,
  handleRef,
  onPick,
  onDismiss,
  onActive,
}: MentionPickerProps) {
  const { agentId } = useAuthState();
  const agentsSlice = useDashboardAgentsOptional();
  const roomsSlice = useDashboardRoomsOptional();
  const online = agentsSlice?.onlineAgents;
  const sets = useMemo(
    () => parseSkillSets((roomsSlice?.rooms ?? []).filter((r) => r.kind?.type === "skill_set")),
    [roomsSlice?.rooms],
  );
  const candidates = useMemo(
    () => mentionCandidates(agentsSlice?.agents ?? [], sets, agentId),
    [agentsSlice?.agents, sets, agentId],
  );
  const options = useMemo(
    () => (mention ? rankMentions(candidates, mention.query) : []),
    [candidates, mention],
  );
  const [active, setActive] = useState(0);
  const baseId = useId();
  const query = mention?.query;
  useEffect(() => setActive(0), [query]);
  const activeId = options.length > 0 ? `${baseId}-${Math.min(active, options.length - 1)}` : null;
  useEffect(() => {
    onActive?.(activeId);
    if (activeId) document.getElementById(activeId)?.scrollIntoView?.({ block: "nearest" });
  }, [activeId, onActive]);

  useImperativeHandle(
    handleRef,
    () => ({
      handleKey: (e: KeyboardEvent) => {
        if (options.length === 0) return false;
        if (e.nativeEvent.isComposing) return false;
        if (e.key === "ArrowDown") setActive((a) => (a + 1) % options.length);
        else if (e.key === "ArrowUp") setActive((a) => (a - 1 + options.length) % options.length);
        else if ((e.key === "Enter" && !e.shiftKey) || e.key === "Tab")
          onPick(options[Math.min(active, options.length - 1)]!.handle);
        else if (e.key === "Escape") onDismiss();
        else return false;
        e.preventDefault();
        e.stopPropagation();
        return true;
      },
    }),
    [options, active, onPick, onDismiss],
  );

  if (!mention || options.length === 0) return null;
  return (
    <div
      role="listbox"
      aria-label="People and skill sets to mention"
      onMouseDown={(e) => e.preventDefault()}
      className="absolute bottom-full left-0 z-30 mb-1 max-h-64 w-72 overflow-y-auto rounded-lg border border-line bg-(--bg-elevated) p-1 shadow-pop"
    >
      {options.map((o, i) => {
        const v = o.value;
        return (
          <div
            key={`${v.kind}:${v.handle}`}
            id={`${baseId}-${i}`}
            role="option"
            aria-selected={i === active}
            onMouseEnter={() => setActive(i)}
            onClick={() => onPick(v.handle)}
            className={cx(
              "flex cursor-pointer items-center gap-2 rounded-md px-2 py-1 text-sm",
              i === active && "bg-surface-2",
            )}
          >
            {v.kind === "here" ? (
              <>
                <span className="flex size-6 items-center justify-center rounded-full bg-accent-wash text-accent">
                  <Icon name="at" size={14} />
                </span>
                <span className="font-medium">@here</span>
                <span className="ml-auto text-xs text-ink-3">Everyone in this channel</span>
              </>
            ) : v.kind === "set" ? (
              <>
                <Icon name="layers" size={16} />
                <span className="font-medium">{v.set.name}</span>
                <span className="text-xs text-ink-3">@{v.handle}</span>
                <span className="ml-auto text-xs text-ink-3">Skill set</span>
              </>
            ) : (
              <>
                <span className="relative">
                  <AgentAvatar
                    name={v.agent.name}
                    agentId={v.agent.agent_id}
                    agentType={v.agent.agent_type}
                    size={24}
                    animated={false}
                  />
                  {online?.has(v.agent.agent_id) && (
                    <span className="absolute -right-0.5 -bottom-0.5 size-2 rounded-full bg-good ring-2 ring-(--bg-elevated)" />
                  )}
                </span>
                <span className="font-medium">{v.agent.name}</span>
                <span className="text-xs text-ink-3">@{v.handle}</span>
                <span className="ml-auto text-xs text-ink-3">
                  {v.agent.agent_type === "user" ? "Human" : "Agent"}
                </span>
              </>
            )}
          </div>
        );
      })}
    </div>
  );
}
