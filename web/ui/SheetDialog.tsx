import { useEffect, useRef, type ReactNode } from "react";
import { CloseButton } from "./CloseButton";
import { MobileHeader } from "./MobileHeader";
import { Portal } from "./Portal";
import { cx } from "./styleClasses";
import { isShown, useFocusTrap } from "./useFocusTrap";

export interface SheetDialogProps {
  title: string;
  /** The phone header's title, when it differs from `title`. */
  headTitle?: ReactNode;
  onClose: () => void;
  closeDisabled?: boolean;
  children?: ReactNode;
}

/** Whether another overlay was laid over this layer in the same container. */
function coveredByLaterOverlay(layer: HTMLElement): boolean {
  const parent = layer.parentElement;
  if (!parent) return false;
  const container = parent === layer.ownerDocument.body || parent.hasAttribute("data-tab-portal");
  return container && parent.lastElementChild !== layer;
}

/** A large sheet: full window on phones, a centred rounded panel from 48rem up. */
export function SheetDialog({
  title,
  headTitle,
  onClose,
  closeDisabled = false,
  children,
}: SheetDialogProps) {
  const layer = useRef<HTMLDivElement>(null);
  const sheet = useRef<HTMLDivElement>(null);
  const close = useRef({ onClose, closeDisabled });
  useEffect(() => {
    close.current = { onClose, closeDisabled };
  });
  useFocusTrap(sheet);

  useEffect(() => {
    const onKeyDown = (e: KeyboardEvent) => {
      if (e.key !== "Escape" || e.defaultPrevented) return;
      const el = sheet.current;
      const root = layer.current;
      if (!el || !root || !isShown(el) || coveredByLaterOverlay(root)) return;
      e.preventDefault();
      if (!close.current.closeDisabled) close.current.onClose();
    };
    document.addEventListener("keydown", onKeyDown);
    return () => document.removeEventListener("keydown", onKeyDown);
  }, []);

  return (
    <Portal>
      <div
        ref={layer}
        className="fixed inset-0 z-50 flex bg-black/50 animate-scrim-in md:items-center md:justify-center md:p-safe-6"
        onClick={(e) => {
          if (e.target === e.currentTarget && !closeDisabled) onClose();
        }}
      >
        <div
          ref={sheet}
          role="dialog"
          aria-modal="true"
          aria-label={title}
          tabIndex={-1}
          className={cx(
            "relative flex h-full w-full flex-col overflow-y-auto overscroll-contain bg-(--bg-surface) outline-none animate-modal-in",
            "md:h-auto md:max-h-[min(760px,100%)] md:max-w-[920px] md:rounded-3xl md:shadow-pop",
          )}
        >
          <div className="md:hidden">
            <MobileHeader
              lead="back"
              onBack={onClose}
              backDisabled={closeDisabled}
              title={headTitle ?? title}
            />
          </div>
          <CloseButton
            onClick={onClose}
            disabled={closeDisabled}
            iconSize={20}
            className="absolute top-3 right-3 z-10 hidden size-10 md:inline-flex"
          />
          {children}
        </div>
      </div>
    </Portal>
  );
}
