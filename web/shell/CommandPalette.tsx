// The command palette: a search box over the member's rooms, people and
// agents, and (through the engine) message text. Keyboard first: arrows move
// the selection, Enter chooses, Escape closes.

import { useEffect, useMemo, useRef, useState, type KeyboardEvent, type ReactNode } from "react";
import { createPortal } from "react-dom";
import { useAuthState } from "../core/AuthProvider";
import {
  useDashboardActionsOptional,
  useDashboardAgentsOptional,
  useDashboardRoomsOptional,
} from "../core/DashboardProvider";
import type { Agent, RoomListEntry } from "../core/dashboardRules";
import { logger } from "../core/logger";
import { useAppNavigate } from "../dashboard/useAppNavigate";
import { AgentAvatar } from "../ui/AgentAvatar";
import { Icon } from "../ui/Icon";
import { channelGlyph, docGlyph, skillGlyph, skillSetGlyph, taskGlyph } from "../ui/roomGlyphs";
import { cx } from "../ui/styleClasses";
import { useFocusTrap } from "../ui/useFocusTrap";
import { searchMessages } from "./messageSearch";
import {
  flatResults,
  paletteSections,
  paletteTarget,
  roomRoute,
  SEARCH_DELAY_MS,
  searchesMessages,
  searchTerms,
  type PaletteKind,
  type PaletteResult,
  type SearchHit,
} from "./paletteRules";

const TAG = "command-palette";

const NO_ROOMS: readonly RoomListEntry[] = [];
const NO_AGENTS: readonly Agent[] = [];
const NO_ONE_ONLINE: ReadonlySet<string> = new Set();
const NO_HITS: readonly SearchHit[] = [];

export interface CommandPaletteProps {
  open: boolean;
  onClose: () => void;
}

/** Renders nothing while closed; each opening starts from an empty query. */
export function CommandPalette({ open, onClose }: CommandPaletteProps) {
  if (!open || typeof document === "undefined") return null;
  return createPortal(<PalettePanel onClose={onClose} />, document.body);
}

const isAbort = (err: unknown): boolean => err instanceof DOMException && err.name === "AbortError";

/** The hits of the engine's message search for `query`, and whether one is running. */
function useMessageSearch(query: string, space: string | null) {
  const [hits, setHits] = useState<readonly SearchHit[]>(NO_HITS);
  const [searching, setSearching] = useState(false);

  useEffect(() => {
    if (!searchesMessages(query) || space === null) {
      setHits(NO_HITS);
      setSearching(false);
      return;
    }
    const controller = new AbortController();
    setSearching(true);
    const timer = setTimeout(() => {
      void (async () => {
        try {
          const results = await searchMessages(space, searchTerms(query), controller.signal);
          if (!controller.signal.aborted) setHits(results);
        } catch (err) {
          if (!isAbort(err)) logger.error(TAG, "Message search failed:", err);
        }
        if (!controller.signal.aborted) setSearching(false);
      })();
    }, SEARCH_DELAY_MS);
    return () => {
      clearTimeout(timer);
      controller.abort();
    };
  }, [query, space]);

  return { hits, searching };
}

function PalettePanel({ onClose }: { onClose: () => void }) {
  const { space } = useAuthState();
  const rooms = useDashboardRoomsOptional()?.rooms ?? NO_ROOMS;
  const agentsSlice = useDashboardAgentsOptional();
  const actions = useDashboardActionsOptional();
  const navigate = useAppNavigate();
  const agents = agentsSlice?.agents ?? NO_AGENTS;
  const me = agentsSlice?.currentAgentId ?? null;
  const online = agentsSlice?.onlineAgents ?? NO_ONE_ONLINE;

  const [query, setQuery] = useState("");
  const [selected, setSelected] = useState(0);
  const { hits, searching } = useMessageSearch(query, space);
  const box = useRef<HTMLDivElement>(null);
  const input = useRef<HTMLInputElement>(null);
  const list = useRef<HTMLDivElement>(null);
  const mounted = useRef(true);
  useFocusTrap(box, onClose);

  useEffect(() => {
    mounted.current = true;
    const timer = setTimeout(() => input.current?.focus(), 0);
    return () => {
      mounted.current = false;
      clearTimeout(timer);
    };
  }, []);

  const sections = useMemo(
    () => paletteSections({ query, rooms, agents, me, online, hits }),
    [query, rooms, agents, me, online, hits],
  );
  const flat = useMemo(() => flatResults(sections), [sections]);
  const active = Math.min(selected, Math.max(0, flat.length - 1));
  const activeResult = flat[active];

  useEffect(() => {
    if (active !== selected) setSelected(active);
  }, [active, selected]);

  useEffect(() => {
    if (!activeResult) return;
    const item = list.current?.querySelector<HTMLElement>(`[data-index="${active}"]`);
    item?.scrollIntoView?.({ block: "nearest" });
  }, [active, activeResult]);

  const choose = async (result: PaletteResult) => {
    const target = paletteTarget(result);
    if ("dmWith" in target) {
      const room = actions ? await actions.createDm(target.dmWith) : null;
      if (!mounted.current) return;
      if (room) navigate(roomRoute(room));
      onClose();
      return;
    }
    navigate(target.path, target.state ? { state: target.state } : undefined);
    onClose();
  };

  const onInputKey = (e: KeyboardEvent<HTMLInputElement>) => {
    switch (e.key) {
      case "ArrowDown":
        e.preventDefault();
        setSelected(Math.min(active + 1, Math.max(0, flat.length - 1)));
        break;
      case "ArrowUp":
        e.preventDefault();
        setSelected(Math.max(active - 1, 0));
        break;
      case "Enter":
        e.preventDefault();
        if (activeResult) void choose(activeResult);
        break;
      case "Escape":
        e.preventDefault();
        onClose();
        break;
    }
  };

  const searchingMessages = searching && searchesMessages(query);
  let index = 0;

  return (
    <div
      className="fixed inset-0 z-[70] flex justify-center bg-black/50 px-4 animate-scrim-in"
      onClick={(e) => {
        if (e.target === e.currentTarget) onClose();
      }}
    >
      <div
        ref={box}
        role="dialog"
        aria-modal="true"
        aria-label="Search"
        tabIndex={-1}
        data-command-palette=""
        className="mt-[max(calc(15*var(--vh)),calc(var(--safe-top)+1rem))] flex h-fit w-full max-w-[28rem] flex-col overflow-hidden rounded-[16px] bg-(--bg-elevated) shadow-pop outline-none animate-palette-in"
        onKeyDown={(e) => {
          if (e.key !== "Tab") return;
          // Focus stays in the search box; the list is driven by the arrows.
          e.preventDefault();
          e.stopPropagation();
          input.current?.focus();
        }}
      >
        <div className="flex items-center gap-3 border-b border-line px-4 py-3">
          <Icon name="search" size={20} className="shrink-0 text-ink-3" />
          <input
            ref={input}
            type="text"
            value={query}
            onChange={(e) => {
              setQuery(e.target.value);
              setSelected(0);
            }}
            onKeyDown={onInputKey}
            placeholder="Search channels, docs, skills, people..."
            aria-label="Search"
            aria-controls="command-palette-results"
            aria-activedescendant={activeResult ? `result-${activeResult.id}` : undefined}
            autoComplete="off"
            autoCorrect="off"
            autoCapitalize="off"
            spellCheck={false}
            className="min-w-0 flex-1 bg-transparent text-[14px] text-ink outline-none placeholder:text-ink-3"
          />
          <kbd className="hidden rounded border border-line px-1.5 py-0.5 text-2xs text-ink-3 sm:inline">
            ESC
          </kbd>
        </div>

        <div
          ref={list}
          id="command-palette-results"
          role="listbox"
          aria-label="Results"
          aria-activedescendant={activeResult ? `result-${activeResult.id}` : undefined}
          className="max-h-[min(420px,calc(55*var(--vh)))] overflow-y-auto overscroll-contain p-2"
        >
          {sections.map((section) => (
            <div key={section.title} role="group" aria-label={section.title} className="py-1">
              <div className="px-2 pt-1 pb-1.5 text-2xs font-semibold tracking-wide text-ink-3 uppercase">
                {section.title}
              </div>
              {section.items.map((result) => {
                const i = index++;
                const isSelected = i === active;
                return (
                  <button
                    key={`${result.kind}:${result.id}`}
                    type="button"
                    role="option"
                    id={`result-${result.id}`}
                    data-index={i}
                    data-kind={result.kind}
                    data-selected={isSelected ? "true" : "false"}
                    aria-selected={isSelected}
                    tabIndex={-1}
                    onMouseMove={() => {
                      if (i !== active) setSelected(i);
                    }}
                    onClick={() => void choose(result)}
                    className={cx(
                      "flex w-full items-center gap-3 rounded-lg px-2 py-1.5 text-left",
                      isSelected && "bg-accent-strong/20",
                    )}
                  >
                    <ResultIcon result={result} online={online} />
                    <span className="min-w-0 flex-1">
                      <span className="block truncate text-[13px] font-medium text-ink">
                        {result.name}
                      </span>
                      <span className="block truncate text-[11px] text-ink-3">
                        {result.subtitle}
                      </span>
                    </span>
                    {isSelected && (
                      <kbd className="hidden shrink-0 rounded border border-line px-1.5 py-0.5 text-2xs text-ink-3 sm:inline">
                        Enter
                      </kbd>
                    )}
                  </button>
                );
              })}
            </div>
          ))}

          {flat.length === 0 && !searching && (
            <p className="px-3 py-6 text-center text-[13px] text-ink-3" data-palette-empty="">
              {query !== "" ? `No results for "${query}"` : "Nothing recent yet"}
            </p>
          )}

          {searchingMessages && (
            <div className="flex items-center gap-3 px-2 py-1.5 text-[13px] text-ink-3">
              <span className="flex size-8 shrink-0 items-center justify-center rounded-lg bg-good-wash">
                <span className="size-4 animate-spin rounded-full border-2 border-good/30 border-t-good" />
              </span>
              Searching messages...
            </div>
          )}
        </div>

        <div className="flex items-center gap-4 border-t border-line px-4 py-2 text-2xs text-ink-3 touch:hidden">
          <span>
            <kbd className="mr-1">↑↓</kbd>navigate
          </span>
          <span>
            <kbd className="mr-1">↵</kbd>select
          </span>
          {flat.length > 0 && (
            <span className="ml-auto hidden sm:inline">
              {flat.length === 1 ? "1 result" : `${flat.length} results`}
            </span>
          )}
        </div>
      </div>
    </div>
  );
}

const TILES: Record<Exclude<PaletteKind, "agent" | "dm">, { glyph: ReactNode; look: string }> = {
  channel: { glyph: channelGlyph, look: "bg-accent-wash text-accent-ink" },
  task: { glyph: taskGlyph, look: "bg-info-wash text-info" },
  doc: { glyph: docGlyph, look: "bg-surface-3 text-ink-2" },
  skill: { glyph: skillGlyph, look: "bg-warn-wash text-warn" },
  skill_set: { glyph: skillSetGlyph, look: "bg-info-wash text-info" },
  message: { glyph: <Icon name="thread" size={16} />, look: "bg-good-wash text-good" },
};

function ResultIcon({ result, online }: { result: PaletteResult; online: ReadonlySet<string> }) {
  if (result.agent) {
    const agent = result.agent;
    return (
      <span className="relative shrink-0">
        <AgentAvatar
          name={agent.name}
          agentId={agent.agent_id}
          agentType={agent.agent_type}
          size={32}
        />
        {online.has(agent.agent_id) && (
          <span
            data-online=""
            className="absolute right-0 bottom-0 size-2.5 rounded-full bg-good ring-2 ring-(--bg-elevated)"
          />
        )}
      </span>
    );
  }
  if (result.kind === "dm") {
    return <AgentAvatar name={result.name} size={32} className="shrink-0" />;
  }
  const tile = TILES[result.kind as keyof typeof TILES];
  return (
    <span className={cx("flex size-8 shrink-0 items-center justify-center rounded-lg", tile.look)}>
      {tile.glyph}
    </span>
  );
}
