// A document's saved versions, newest first, twenty at a time; pressing one
// views it read-only, pressing the current one returns to the latest.

import { useCallback, useEffect, useRef, useState } from "react";
import { useAuthState } from "../core/AuthProvider";
import { logger } from "../core/logger";
import { AgentAvatar } from "../ui/AgentAvatar";
import { Chip } from "../ui/Chip";
import { RelativeTime } from "../ui/RelativeTime";
import { cx, TEXT_BUTTON_CLASS } from "../ui/styleClasses";
import { listDocVersions, type DocVersion } from "./docContentApi";

export const HISTORY_PAGE = 20;

export interface DocHistoryPanelProps {
  room: string;
  currentIndex: number | undefined;
  approvedIndex: number | undefined;
  viewedIndex: number | null;
  reloadKey: number;
  me: string | null;
  nameOf: (agentId: string) => string;
  typeOf: (agentId: string) => string | undefined;
  onView: (index: number | null) => void;
}

export function DocHistoryPanel({
  room,
  currentIndex,
  approvedIndex,
  viewedIndex,
  reloadKey,
  me,
  nameOf,
  typeOf,
  onView,
}: DocHistoryPanelProps) {
  const { space } = useAuthState();
  const [versions, setVersions] = useState<DocVersion[]>([]);
  const [next, setNext] = useState<string | undefined>(undefined);
  const [loading, setLoading] = useState(true);
  const [error, setError] = useState(false);
  const generation = useRef(0);

  const loadPage = useCallback(
    async (gen: number, before: string | undefined) => {
      if (!space) return;
      setLoading(true);
      try {
        const page = await listDocVersions(space, room, before, HISTORY_PAGE, { silent: true });
        if (gen !== generation.current) return;
        setVersions((held) => (before === undefined ? page.versions : [...held, ...page.versions]));
        setNext(page.next);
        setError(false);
      } catch (failure) {
        if (gen !== generation.current) return;
        logger.warn("doc", "Failed to load versions:", failure);
        setError(true);
      } finally {
        if (gen === generation.current) setLoading(false);
      }
    },
    [space, room],
  );

  useEffect(() => {
    const gen = ++generation.current;
    void loadPage(gen, undefined);
  }, [loadPage, reloadKey]);

  if (error && versions.length === 0)
    return (
      <p className="p-4 text-sm text-(--text-secondary)">
        The history didn't load. Reopen the doc to try again.
      </p>
    );
  if (!loading && versions.length === 0)
    return (
      <p className="p-4 text-sm text-(--text-secondary)">
        No versions yet. The first save makes v1.
      </p>
    );

  const selected = viewedIndex ?? currentIndex;
  return (
    <div className="flex flex-col gap-1 p-3">
      <ol className="relative flex flex-col border-l border-line pl-4" aria-label="Versions">
        {versions.map((v) => {
          const isCurrent = v.index === currentIndex;
          const isSelected = v.index === selected;
          return (
            <li key={v.index} className="relative">
              <span
                aria-hidden="true"
                className={cx(
                  "absolute top-3 -left-[21px] size-2.5 rounded-full border-2",
                  isSelected ? "border-accent bg-accent" : "border-line bg-surface",
                )}
              />
              <button
                type="button"
                aria-current={isSelected ? "true" : undefined}
                data-version={v.number}
                onClick={() => onView(isCurrent ? null : v.index)}
                className="flex w-full flex-col gap-0.5 rounded-md px-2 py-1.5 text-left hover:bg-surface-2"
              >
                <span className="flex items-center gap-1.5 text-sm">
                  <span className="font-medium">v{v.number}</span>
                  {isCurrent && <Chip tone="accent">Current</Chip>}
                  {v.index === approvedIndex && <Chip tone="good">Approved</Chip>}
                  <RelativeTime
                    timestamp={v.saved_at_ms}
                    className="ml-auto text-xs text-(--text-tertiary)"
                  />
                </span>
                {v.preview && (
                  <span className="line-clamp-2 text-xs text-(--text-secondary)">{v.preview}</span>
                )}
                <span className="flex items-center gap-1 text-xs text-(--text-secondary)">
                  <AgentAvatar
                    name={nameOf(v.author)}
                    agentId={v.author}
                    agentType={typeOf(v.author)}
                    size={14}
                  />
                  {v.author === me ? "You" : nameOf(v.author)}
                </span>
              </button>
            </li>
          );
        })}
      </ol>
      {next !== undefined && !loading && (
        <button
          type="button"
          className={TEXT_BUTTON_CLASS}
          onClick={() => void loadPage(generation.current, next)}
        >
          Load older versions
        </button>
      )}
    </div>
  );
}
