import {
  createContext,
  useCallback,
  useContext,
  useEffect,
  useMemo,
  useRef,
  useState,
  type ReactNode,
} from "react";
import { registerErrorToasts } from "../core/errorToasts";
import { Icon } from "./Icon";
import { cx } from "./styleClasses";

/** "error" (the default), "success", or any other value, shown neutral. */
export type ToastType = "error" | "success" | (string & {});

export interface Toast {
  id: string;
  message: string;
  type: ToastType;
}

export interface ToastApi {
  showToast: (message: string, type?: ToastType) => void;
}

/** How long a toast stays unless clicked away. */
export const TOAST_MS = 4000;

const ToastContext = createContext<ToastApi | null>(null);

function randomId(): string {
  if (typeof crypto.randomUUID === "function") return crypto.randomUUID();
  // Outside a secure context: a version-4 UUID from the random source.
  const b = crypto.getRandomValues(new Uint8Array(16));
  b[6] = ((b[6] ?? 0) & 0x0f) | 0x40;
  b[8] = ((b[8] ?? 0) & 0x3f) | 0x80;
  const h = Array.from(b, (x) => x.toString(16).padStart(2, "0")).join("");
  return `${h.slice(0, 8)}-${h.slice(8, 12)}-${h.slice(12, 16)}-${h.slice(16, 20)}-${h.slice(20)}`;
}

function capitalised(message: string): string {
  return message.charAt(0).toUpperCase() + message.slice(1);
}

export function ToastProvider({ children }: { children: ReactNode }) {
  const [toasts, setToasts] = useState<Toast[]>([]);
  const timers = useRef(new Map<string, ReturnType<typeof setTimeout>>());

  const dismiss = useCallback((id: string) => {
    const timer = timers.current.get(id);
    if (timer !== undefined) clearTimeout(timer);
    timers.current.delete(id);
    setToasts((list) => list.filter((t) => t.id !== id));
  }, []);

  const showToast = useCallback(
    (message: string, type: ToastType = "error") => {
      const id = randomId();
      setToasts((list) => [...list, { id, message, type }]);
      timers.current.set(
        id,
        setTimeout(() => dismiss(id), TOAST_MS),
      );
    },
    [dismiss],
  );

  useEffect(() => {
    const pending = timers.current;
    return () => {
      for (const timer of pending.values()) clearTimeout(timer);
      pending.clear();
    };
  }, []);

  // Core's error toasts (failed engine requests, an expired session) show here.
  useEffect(() => registerErrorToasts((message) => showToast(message, "error")), [showToast]);

  const api = useMemo(() => ({ showToast }), [showToast]);

  return (
    <ToastContext.Provider value={api}>
      {children}
      <div
        aria-live="polite"
        className={cx(
          "pointer-events-none fixed z-[100] flex flex-col justify-end gap-2 overflow-hidden",
          "bottom-safe-4 left-safe-4 right-safe-4 sm:left-auto sm:w-full sm:max-w-96",
          "max-h-[calc(100*var(--vh)-var(--safe-top)-var(--safe-bottom)-2rem)]",
        )}
      >
        {toasts.map((toast) => (
          <ToastCard key={toast.id} toast={toast} onDismiss={dismiss} />
        ))}
      </div>
    </ToastContext.Provider>
  );
}

function ToastCard({ toast, onDismiss }: { toast: Toast; onDismiss: (id: string) => void }) {
  const tone =
    toast.type === "error"
      ? "border-bad/30"
      : toast.type === "success"
        ? "border-good/30"
        : "border-line";
  return (
    <div
      role={toast.type === "error" ? "alert" : "status"}
      onClick={() => onDismiss(toast.id)}
      className={cx(
        "pointer-events-auto flex shrink-0 cursor-pointer items-start gap-2.5 rounded-xl border px-3.5 py-3",
        "bg-(--bg-elevated) shadow-panel backdrop-blur-sm animate-pop-in",
        tone,
      )}
    >
      {toast.type === "error" && <Icon name="alert" size={20} className="shrink-0 text-bad" />}
      {toast.type === "success" && <Icon name="check" size={20} className="shrink-0 text-good" />}
      <p className="min-w-0 flex-1 self-center text-[13px] leading-5 break-words text-(--text-secondary)">
        {capitalised(toast.message)}
      </p>
    </div>
  );
}

/** The toast functions; only inside ToastProvider. */
export function useToast(): ToastApi {
  const api = useContext(ToastContext);
  if (api === null) throw new Error("useToast must be used within ToastProvider");
  return api;
}
