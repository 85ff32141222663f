import { useId, useRef, useState } from "react";
import { Icon, type IconName } from "../ui/Icon";
import { cx, ICON_BUTTON_CLASS } from "../ui/styleClasses";
import { MENU_PANEL_CLASS, useDismissOnOutside } from "./useDismissOnOutside";

export interface NewMenuProps {
  onNewMessage?: () => void;
  onCreateRoom?: () => void;
  onCreateTask?: () => void;
  onCreateDoc?: () => void;
  onCreateSkill?: () => void;
  onCreateSkillSet?: () => void;
  onNewAgent?: () => void;
  variant?: "icon" | "pill" | "button";
  /** The button's `data-tour` mark. */
  tour?: string;
}

interface MenuItem {
  label: string;
  icon: IconName;
  run: () => void;
}

function present(list: [string, IconName, (() => void) | undefined][]): MenuItem[] {
  return list.flatMap(([label, icon, run]) => (run ? [{ label, icon, run }] : []));
}

/** The "New" button and its menu of things to create; only the given handlers appear. */
export function NewMenu({
  onNewMessage,
  onCreateRoom,
  onCreateTask,
  onCreateDoc,
  onCreateSkill,
  onCreateSkillSet,
  onNewAgent,
  variant = "icon",
  tour = "new-room",
}: NewMenuProps) {
  const [open, setOpen] = useState(false);
  const box = useRef<HTMLDivElement>(null);
  const menuId = useId();
  useDismissOnOutside(box, open, () => setOpen(false));

  const groups = [
    present([
      ["Task", "task", onCreateTask],
      ["Doc", "doc", onCreateDoc],
      ["Channel", "channel", onCreateRoom],
      ["Direct message", "user", onNewMessage],
    ]),
    present([
      ["Skill", "skill", onCreateSkill],
      ["Skill set", "layers", onCreateSkillSet],
      ["Agent", "terminal", onNewAgent],
    ]),
  ].filter((group) => group.length > 0);
  if (groups.length === 0) return null;

  const choose = (item: MenuItem) => {
    setOpen(false);
    item.run();
  };

  return (
    <div ref={box} className="relative">
      <button
        type="button"
        aria-label="New"
        title="New task, doc, channel…"
        aria-haspopup="menu"
        aria-expanded={open}
        aria-controls={open ? menuId : undefined}
        data-tour={tour}
        onClick={() => setOpen((was) => !was)}
        className={cx(
          variant === "icon" && ICON_BUTTON_CLASS,
          variant === "pill" &&
            "inline-flex h-9 items-center gap-1.5 rounded-full bg-surface-2 px-3.5 text-sm font-semibold text-ink hover:bg-surface-3",
          variant === "button" &&
            "inline-flex h-8 items-center gap-1.5 rounded-lg bg-surface-2 px-3 text-sm font-semibold text-ink hover:bg-surface-3",
        )}
      >
        <Icon name="plus" size={variant === "icon" ? 18 : 16} />
        {variant !== "icon" && <span>New</span>}
      </button>
      {open && (
        <div
          id={menuId}
          role="menu"
          aria-label="New"
          className={cx(
            MENU_PANEL_CLASS,
            "absolute top-full z-50 mt-1 w-56 p-1.5",
            // The icon sits near the sidebar's left edge: its menu opens to
            // the right, where there is room, instead of past the window.
            variant === "icon" ? "left-0" : "right-0",
          )}
        >
          <div className="hidden px-2.5 pt-1 pb-1.5 text-xs font-semibold text-(--text-tertiary) sm:block">
            New
          </div>
          {groups.map((group, index) => (
            <div key={index} role="group">
              {index > 0 && <div role="separator" className="my-1 h-px bg-(--border-subtle)" />}
              {group.map((item) => (
                <button
                  key={item.label}
                  type="button"
                  role="menuitem"
                  onClick={() => choose(item)}
                  className="flex w-full items-center gap-2.5 rounded-lg px-2.5 py-2 text-left text-sm text-ink hover:bg-(--bg-hover)"
                >
                  <Icon name={item.icon} size={16} />
                  {item.label}
                </button>
              ))}
            </div>
          ))}
        </div>
      )}
    </div>
  );
}
