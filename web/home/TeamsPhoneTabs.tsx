import { Icon, type IconName } from "../ui/Icon";
import { MOBILE_MENU_PATH } from "../ui/layout";
import { cx } from "../ui/styleClasses";
import { countLabel } from "../dashboard/navRules";
import { useAppNavigate } from "../dashboard/useAppNavigate";

export type TeamsPhoneTab = "home" | "works" | "chats" | null;

interface Item {
  id: Exclude<TeamsPhoneTab, null> | "menu";
  label: string;
  icon: IconName;
  to: string;
  tour: string;
}

const ITEMS: readonly Item[] = [
  { id: "home", label: "Home", icon: "home", to: "/dashboard", tour: "home" },
  { id: "works", label: "Works", icon: "task", to: "/dashboard/works", tour: "work" },
  { id: "chats", label: "Chats", icon: "channel", to: "/dashboard?tab=rooms", tour: "channels" },
  { id: "menu", label: "Menu", icon: "menu", to: MOBILE_MENU_PATH, tour: "space" },
];

/** The teams edition's bottom bar on phones: Home, Works, Chats (with its unread count) and Menu. */
export function TeamsPhoneTabs({ current, chats }: { current: TeamsPhoneTab; chats: number }) {
  const navigate = useAppNavigate();
  return (
    <nav
      aria-label="Main"
      data-testid="mobile-tabs"
      className="fixed inset-x-0 bottom-0 z-30 flex border-t border-(--border-subtle) bg-(--bg-base)/85 pb-safe backdrop-blur-md"
    >
      {ITEMS.map((item) => {
        const active = item.id === current;
        const badge = item.id === "chats" ? chats : 0;
        return (
          <button
            key={item.id}
            type="button"
            data-tour={item.tour}
            aria-current={active ? "page" : undefined}
            onClick={() => navigate(item.to)}
            className={cx(
              "relative flex h-14 flex-1 flex-col items-center justify-center gap-0.5 text-[11px] font-medium",
              active ? "text-accent" : "text-(--text-tertiary)",
            )}
          >
            <span className="relative inline-flex">
              <Icon name={item.icon} size={24} />
              {badge > 0 && (
                <span
                  role="img"
                  aria-label={`${badge} unread`}
                  className="absolute -top-1.5 left-4 inline-flex h-4 min-w-4 items-center justify-center rounded-full bg-accent-strong px-1 text-[10px] leading-none font-semibold text-on-accent tabular-nums"
                >
                  {countLabel(badge, 99)}
                </span>
              )}
            </span>
            {item.label}
          </button>
        );
      })}
    </nav>
  );
}
