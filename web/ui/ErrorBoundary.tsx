import { Component, type ErrorInfo, type ReactNode } from "react";
import { logger } from "../core/logger";
import { Icon } from "./Icon";
import { BRAND_BUTTON_CLASS } from "./styleClasses";

export interface ErrorBoundaryProps {
  /** The log tag of caught errors. */
  scope?: string;
  /** A change of this value clears a shown error and renders the children again. */
  resetKey?: unknown;
  children?: ReactNode;
}

interface State {
  error: unknown;
  failed: boolean;
}

/** Catches render errors below it and shows a panel with a reload button. */
export class ErrorBoundary extends Component<ErrorBoundaryProps, State> {
  override state: State = { error: null, failed: false };

  static getDerivedStateFromError(error: unknown): State {
    return { error, failed: true };
  }

  override componentDidCatch(error: unknown, info: ErrorInfo): void {
    logger.error(
      this.props.scope ?? "error-boundary",
      "Uncaught render error",
      error,
      info.componentStack,
    );
  }

  override componentDidUpdate(prev: ErrorBoundaryProps): void {
    if (this.state.failed && !Object.is(prev.resetKey, this.props.resetKey)) {
      this.setState({ error: null, failed: false });
    }
  }

  override render(): ReactNode {
    if (!this.state.failed) return this.props.children;
    return (
      <div role="alert" className="flex min-h-[240px] w-full items-center justify-center p-6">
        <div className="flex max-w-sm flex-col items-center gap-3 text-center">
          <span className="flex size-12 items-center justify-center rounded-full bg-bad-wash text-bad">
            <Icon name="alert" size={24} />
          </span>
          <h2 className="text-base font-semibold text-ink">Something went wrong</h2>
          <p className="text-[13px] text-ink-3">
            This part of the app hit an unexpected error. Reloading usually fixes it.
          </p>
          <button
            type="button"
            className={BRAND_BUTTON_CLASS}
            onClick={() => window.location.reload()}
          >
            Reload
          </button>
        </div>
      </div>
    );
  }
}
