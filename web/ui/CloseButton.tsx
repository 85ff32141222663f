import { Icon } from "./Icon";
import { cx, ICON_BUTTON_BASE_CLASS } from "./styleClasses";

export interface CloseButtonProps {
  onClick?: () => void;
  disabled?: boolean;
  /** Placement, size and display of the button. */
  className: string;
  iconSize: number;
}

/** The round "Close" button of dialogs and sheets. */
export function CloseButton({ onClick, disabled, className, iconSize }: CloseButtonProps) {
  return (
    <button
      type="button"
      aria-label="Close"
      onClick={onClick}
      disabled={disabled}
      className={cx(ICON_BUTTON_BASE_CLASS, "disabled:opacity-40", className)}
    >
      <Icon name="close" size={iconSize} />
    </button>
  );
}
