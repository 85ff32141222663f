import type { ReactNode } from "react";
import { Icon } from "./Icon";
import { OpenNavigationButton } from "./OpenNavigationButton";
import { cx, HEADER_BUTTON_CLASS } from "./styleClasses";

export interface MobileHeaderProps {
  /** What leads the bar: a back button (default), the navigation button, or nothing. */
  lead?: "back" | "drawer" | "none";
  leadClassName?: string;
  onBack?: () => void;
  backDisabled?: boolean;
  title?: ReactNode;
  sub?: ReactNode;
  avatar?: ReactNode;
  /** Replaces the avatar and title block. */
  center?: ReactNode;
  actions?: ReactNode;
  onTitleClick?: () => void;
  className?: string;
}

/** The sticky top bar of narrow layouts (below 64rem). */
export function MobileHeader({
  lead = "back",
  leadClassName,
  onBack,
  backDisabled = false,
  title,
  sub,
  avatar,
  center,
  actions,
  onTitleClick,
  className,
}: MobileHeaderProps) {
  const titleBlock = (
    <>
      {avatar}
      <span className="flex min-w-0 flex-col text-left">
        {title !== undefined && (
          <span
            data-testid="mobile-header-title"
            className="truncate text-[17px] leading-5 font-semibold text-(--text-primary)"
          >
            {title}
          </span>
        )}
        {sub !== undefined && (
          <span
            data-testid="mobile-header-sub"
            className="truncate text-[12.5px] leading-4 text-(--ink-meta)"
          >
            {sub}
          </span>
        )}
      </span>
    </>
  );
  return (
    <div
      className={cx(
        "sticky top-0 z-20 flex h-[calc(56px+var(--safe-top))] shrink-0 items-center gap-1 pt-safe pr-2 pl-1 lg:hidden",
        "bg-(--bg-base)/90 backdrop-blur-md",
        className,
      )}
    >
      {lead === "drawer" && <OpenNavigationButton className={leadClassName} />}
      {lead === "back" && (
        <button
          type="button"
          aria-label="Back"
          onClick={onBack}
          disabled={backDisabled}
          className={cx(
            HEADER_BUTTON_CLASS,
            backDisabled && "pointer-events-none opacity-40",
            leadClassName,
          )}
        >
          <Icon name="chevronLeft" size={22} />
        </button>
      )}
      {center !== undefined ? (
        <div className="flex min-w-0 flex-1 items-center">{center}</div>
      ) : (
        <>
          {onTitleClick ? (
            <button
              type="button"
              onClick={onTitleClick}
              className="flex min-w-0 items-center gap-2.5 rounded-lg px-1 py-1 outline-none focus-visible:ring-2 focus-visible:ring-ink"
            >
              {titleBlock}
            </button>
          ) : (
            <div className="flex min-w-0 items-center gap-2.5 px-1">{titleBlock}</div>
          )}
          <div className="flex-1" />
        </>
      )}
      {actions !== undefined && <div className="flex shrink-0 items-center gap-0.5">{actions}</div>}
    </div>
  );
}
