import { useContext } from "react";
import { Icon } from "./Icon";
import { NavigationDrawerContext } from "./NavigationDrawerContext";
import { cx, HEADER_BUTTON_CLASS } from "./styleClasses";

/** The menu button of narrow layouts; hidden from 64rem up. */
export function OpenNavigationButton({ className }: { className?: string }) {
  const { open } = useContext(NavigationDrawerContext);
  return (
    <button
      type="button"
      aria-label="Open navigation"
      onClick={open}
      className={cx(HEADER_BUTTON_CLASS, "lg:hidden", className)}
    >
      <Icon name="menu" size={20} />
    </button>
  );
}
