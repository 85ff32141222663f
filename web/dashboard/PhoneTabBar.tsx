import { cx } from "../ui/styleClasses";
import { useAppNavigate } from "./useAppNavigate";
import { navIcon } from "./navIcons";
import { countLabel, currentNavItem, type EditionConfig, type NavItemId } from "./navRules";

export interface PhoneTabBarProps {
  config: EditionConfig;
  pathname: string;
  search: string;
  badges: Partial<Record<NavItemId, number>>;
}

/** The business edition's bottom tab bar on phones. */
export function PhoneTabBar({ config, pathname, search, badges }: PhoneTabBarProps) {
  const navigate = useAppNavigate();
  const current = currentNavItem(config, config.phone, pathname, search);
  return (
    <nav
      aria-label="Tabs"
      className="fixed inset-x-0 bottom-0 z-30 flex border-t border-(--border-subtle) bg-(--bg-base)/85 pb-safe backdrop-blur-md"
    >
      {config.phone.map((item) => {
        const active = item.id === current;
        const badge = badges[item.id] ?? 0;
        return (
          <button
            key={item.id}
            type="button"
            aria-current={active ? "page" : undefined}
            onClick={() => navigate(item.to)}
            className={cx(
              "relative flex h-14 flex-1 flex-col items-center justify-center gap-0.5 text-[11px] font-medium",
              active ? "text-accent" : "text-(--text-tertiary)",
            )}
          >
            <span className="relative inline-flex">
              {navIcon(item.icon, 24)}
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
