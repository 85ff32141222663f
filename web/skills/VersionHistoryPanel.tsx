// The skill's versions, newest first, with the choice of the active one.

import { useEffect } from "react";
import { Icon } from "../ui/Icon";
import { ICON_BUTTON_CLASS, SECONDARY_BUTTON_CLASS, TEXT_BUTTON_CLASS } from "../ui/styleClasses";
import type { SkillVersion } from "./skillApi";
import { historyRows } from "./skillEditorRules";

export interface VersionHistoryPanelProps {
  versions: readonly SkillVersion[];
  pinned: boolean;
  loading: boolean;
  /** A version change is running. */
  busy: boolean;
  onOpen: () => void;
  /** An index to pin, or null for the latest. */
  onChoose: (version: number | null) => void;
  onClose: () => void;
}

const dateOf = (ms: number) =>
  new Date(ms).toLocaleString(undefined, {
    month: "short",
    day: "numeric",
    hour: "numeric",
    minute: "2-digit",
  });

export function VersionHistoryPanel({
  versions,
  pinned,
  loading,
  busy,
  onOpen,
  onChoose,
  onClose,
}: VersionHistoryPanelProps) {
  useEffect(() => {
    onOpen();
    // Only when the panel opens.
  }, []); // eslint-disable-line react-hooks/exhaustive-deps
  return (
    <aside
      aria-label="Version History"
      className="fixed inset-0 z-40 flex flex-col bg-(--bg-base) lg:static lg:z-auto lg:w-80 lg:rounded-xl lg:border lg:border-line"
    >
      <div className="flex items-center justify-between border-b border-line px-4 py-3">
        <h2 className="text-[14px] font-semibold text-ink">Version History</h2>
        <button
          type="button"
          aria-label="Close version history"
          className={ICON_BUTTON_CLASS}
          onClick={onClose}
        >
          <Icon name="close" />
        </button>
      </div>
      <div className="flex-1 overflow-y-auto p-3">
        {loading ? (
          <p className="text-[13px] text-(--text-tertiary)">Loading versions...</p>
        ) : versions.length === 0 ? (
          <p className="text-[13px] text-(--text-tertiary)">No versions yet</p>
        ) : (
          <ul className="flex flex-col gap-2">
            {historyRows(versions).map(({ version, label }) => (
              <li key={version.index} className="rounded-lg border border-line p-2.5">
                <div className="flex items-center justify-between gap-2">
                  <span className="text-[13px] font-medium text-ink">{label}</span>
                  <span className="text-xs text-(--text-tertiary)">
                    {dateOf(version.created_at_ms)}
                  </span>
                </div>
                <p className="mt-1 line-clamp-2 text-xs text-(--text-secondary)">
                  {version.preview}
                </p>
                {!version.active && (
                  <button
                    type="button"
                    className={TEXT_BUTTON_CLASS}
                    disabled={busy}
                    onClick={() => onChoose(version.index)}
                  >
                    {busy ? "Setting..." : "Set as active"}
                  </button>
                )}
              </li>
            ))}
          </ul>
        )}
      </div>
      {pinned && (
        <div className="border-t border-line p-3">
          <button
            type="button"
            className={SECONDARY_BUTTON_CLASS}
            disabled={busy}
            onClick={() => onChoose(null)}
          >
            {busy ? "Resetting..." : "Reset to latest version"}
          </button>
        </div>
      )}
    </aside>
  );
}
