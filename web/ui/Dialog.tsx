import { useId, useRef, type FormEvent, type ReactNode } from "react";
import { CloseButton } from "./CloseButton";
import { Portal } from "./Portal";
import { BRAND_BUTTON_CLASS, cx, DANGER_BUTTON_CLASS, TEXT_BUTTON_CLASS } from "./styleClasses";
import { useFocusTrap } from "./useFocusTrap";

export interface DialogProps {
  /** "elevated" (the default) ignores clicks on its scrim; "surface" reports them. */
  variant?: "elevated" | "surface";
  size?: "md" | "lg";
  onBackdropClick?: () => void;
  title?: ReactNode;
  /** The accessible name when there is no title. */
  label?: string;
  onClose?: () => void;
  closeDisabled?: boolean;
  footer?: ReactNode;
  children?: ReactNode;
}

export function Dialog({
  variant = "elevated",
  size = "md",
  onBackdropClick,
  title,
  label,
  onClose,
  closeDisabled = false,
  footer,
  children,
}: DialogProps) {
  const box = useRef<HTMLDivElement>(null);
  const titleId = useId();
  const surface = variant === "surface";
  const hasTitle = title !== undefined && title !== null && title !== false;
  useFocusTrap(box, closeDisabled ? undefined : onClose);

  return (
    <Portal>
      <div
        className={cx(
          "fixed inset-0 flex items-center justify-center bg-black/50 p-safe-4 animate-scrim-in",
          surface ? "z-[60]" : "z-50",
        )}
        onClick={(e) => {
          if (surface && e.target === e.currentTarget) onBackdropClick?.();
        }}
      >
        <div
          ref={box}
          role="dialog"
          aria-modal="true"
          aria-labelledby={hasTitle ? titleId : undefined}
          aria-label={hasTitle ? undefined : (label ?? "Dialog")}
          tabIndex={-1}
          className={cx(
            "flex max-h-full w-full flex-col rounded-2xl shadow-pop outline-none animate-modal-in",
            surface ? "max-w-96 bg-(--bg-surface)" : "bg-(--bg-elevated)",
            !surface && (size === "lg" ? "max-w-xl" : "max-w-md"),
          )}
        >
          {hasTitle && (
            <div className="relative flex min-h-12 shrink-0 items-center justify-center px-12 py-2.5">
              {onClose && (
                <CloseButton
                  onClick={onClose}
                  disabled={closeDisabled}
                  iconSize={18}
                  className="absolute top-1/2 left-2 inline-flex size-8 -translate-y-1/2 touch:size-11"
                />
              )}
              <h2
                id={titleId}
                className="text-center text-[15px] leading-5 font-semibold [overflow-wrap:anywhere] text-ink"
              >
                {title}
              </h2>
            </div>
          )}
          <div className="min-h-0 flex-1 overflow-y-auto overscroll-contain p-5">{children}</div>
          {footer !== undefined && (
            <div className="dialog-ground flex shrink-0 items-center justify-between gap-3 rounded-b-2xl border-t border-line px-5 py-3">
              {footer}
            </div>
          )}
        </div>
      </div>
    </Portal>
  );
}

export interface ConfirmDialogProps {
  title: ReactNode;
  description?: ReactNode;
  confirmLabel?: string;
  busyLabel?: string;
  busy?: boolean;
  danger?: boolean;
  confirmDisabled?: boolean;
  cancelDisabled?: boolean;
  onCancel: () => void;
  onConfirm: () => void;
  children?: ReactNode;
}

export function ConfirmDialog({
  title,
  description,
  confirmLabel = "Confirm",
  busyLabel,
  busy = false,
  danger = false,
  confirmDisabled = false,
  cancelDisabled = false,
  onCancel,
  onConfirm,
  children,
}: ConfirmDialogProps) {
  return (
    <Dialog
      title={title}
      onClose={onCancel}
      closeDisabled={cancelDisabled}
      footer={
        <>
          <button
            type="button"
            className={TEXT_BUTTON_CLASS}
            onClick={onCancel}
            disabled={cancelDisabled}
          >
            Cancel
          </button>
          <button
            type="button"
            className={danger ? DANGER_BUTTON_CLASS : BRAND_BUTTON_CLASS}
            onClick={onConfirm}
            disabled={busy || confirmDisabled}
          >
            {busy ? (busyLabel ?? confirmLabel) : confirmLabel}
          </button>
        </>
      }
    >
      {description !== undefined && (
        <p className="text-[13px] text-(--text-secondary)">{description}</p>
      )}
      {children !== undefined && (
        <div className={description !== undefined ? "mt-4" : undefined}>{children}</div>
      )}
    </Dialog>
  );
}

export interface FormDialogProps {
  title: ReactNode;
  submitLabel: string;
  busyLabel?: string;
  busy?: boolean;
  submitDisabled?: boolean;
  onCancel: () => void;
  onSubmit: (event: FormEvent<HTMLFormElement>) => void;
  children?: ReactNode;
}

/** A dialog whose body is a form; Enter in a field submits it. */
export function FormDialog({
  title,
  submitLabel,
  busyLabel,
  busy = false,
  submitDisabled = false,
  onCancel,
  onSubmit,
  children,
}: FormDialogProps) {
  const formId = useId();
  return (
    <Dialog
      title={title}
      onClose={onCancel}
      closeDisabled={busy}
      footer={
        <>
          <button type="button" className={TEXT_BUTTON_CLASS} onClick={onCancel} disabled={busy}>
            Cancel
          </button>
          <button
            type="submit"
            form={formId}
            className={BRAND_BUTTON_CLASS}
            disabled={busy || submitDisabled}
          >
            {busy ? (busyLabel ?? submitLabel) : submitLabel}
          </button>
        </>
      }
    >
      <form
        id={formId}
        className="flex flex-col gap-4"
        onSubmit={(e) => {
          e.preventDefault();
          if (busy || submitDisabled) return;
          onSubmit(e);
        }}
      >
        {children}
      </form>
    </Dialog>
  );
}
