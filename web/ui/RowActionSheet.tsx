// The bottom sheet a row's actions appear in after a long press.

import { useEffect, useRef, type ReactNode } from "react";
import { Portal } from "./Portal";
import { cx, SECONDARY_BUTTON_WIDE_CLASS } from "./styleClasses";

export interface RowAction {
  label: string;
  icon: ReactNode;
  danger?: boolean;
  onSelect: () => void;
}

export interface RowActionSheetProps {
  title: string;
  actions: readonly RowAction[];
  onClose: () => void;
}

export function RowActionSheet({ title, actions, onClose }: RowActionSheetProps) {
  const sheet = useRef<HTMLDivElement>(null);
  const close = useRef(onClose);
  close.current = onClose;

  useEffect(() => {
    const before = document.activeElement as HTMLElement | null;
    sheet.current?.querySelector("button")?.focus();
    const onKey = (e: KeyboardEvent) => {
      if (e.key === "Escape") close.current();
    };
    window.addEventListener("keydown", onKey);
    return () => {
      window.removeEventListener("keydown", onKey);
      if (before && before.isConnected) before.focus();
    };
  }, []);

  return (
    <Portal>
      <div
        data-row-action-sheet=""
        className="fixed inset-0 z-50 flex items-end justify-center bg-black/50 pt-[calc(env(safe-area-inset-top)+1rem)] animate-scrim-in"
        onClick={(e) => {
          if (e.target === e.currentTarget) onClose();
        }}
      >
        <div
          ref={sheet}
          role="dialog"
          aria-modal="true"
          aria-label={title}
          className="max-h-full w-full max-w-[32rem] overflow-y-auto overscroll-contain rounded-t-[24px] bg-(--bg-elevated) p-4 pb-[calc(env(safe-area-inset-bottom)+1rem)] shadow-pop animate-sheet-in"
        >
          <div aria-hidden="true" className="mx-auto mb-3 h-1 w-10 rounded-full bg-surface-3" />
          <p className="mb-2 truncate text-[13px] font-medium text-(--text-secondary)">{title}</p>
          {actions.map((action) => (
            <button
              key={action.label}
              type="button"
              className={cx(
                "flex w-full items-center gap-3 rounded-xl px-3 py-3 text-left text-[14px] outline-none",
                "hover:bg-(--bg-hover) active:bg-(--bg-active) focus-visible:ring-2 focus-visible:ring-ink",
                action.danger ? "text-bad" : "text-(--text-primary)",
              )}
              onClick={() => {
                onClose();
                action.onSelect();
              }}
            >
              {action.icon}
              {action.label}
            </button>
          ))}
          <button
            type="button"
            className={cx(SECONDARY_BUTTON_WIDE_CLASS, "mt-2 w-full")}
            onClick={onClose}
          >
            Cancel
          </button>
        </div>
      </div>
    </Portal>
  );
}
