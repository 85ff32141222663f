// The phone's navigation drawer as a page: the account, the workspace
// entries, the space entries of the account menu, app settings and logout,
// over a bottom tab bar.

import { useEffect, useState, type ReactNode } from "react";
import { useAuthState } from "../core/AuthProvider";
import { EMPTY_DASHBOARD_ROOMS, useDashboardRoomsOptional } from "../core/DashboardProvider";
import { roomBadgeCount } from "../core/roomRecords";
import { useTheme } from "../shell/ThemeProvider";
import { Icon, type IconName } from "../ui/Icon";
import { MobileHeader } from "../ui/MobileHeader";
import { cx } from "../ui/styleClasses";
import { AccountAvatar, useAccountMenu, useAccountMenuItems } from "./accountMenu";
import { AGENTS_PATH, SKILLS_PATH } from "./navRules";
import { OrgSwitcher } from "./OrgSwitcher";
import { useAppNavigate } from "./useAppNavigate";
import { usePhoneWidth } from "./useLayoutWidth";

/** A count as the tab bar shows it. */
export function countLabel(count: number): string {
  return count > 99 ? "99+" : String(count);
}

function Pill({ count }: { count: number }) {
  if (!(count > 0)) return null;
  return (
    <span className="inline-flex h-[18px] min-w-[18px] items-center justify-center rounded-full bg-accent-strong px-1.5 text-[11px] font-semibold text-on-accent tabular-nums">
      {countLabel(count)}
    </span>
  );
}

function Section({ title, children }: { title: string; children: ReactNode }) {
  return (
    <section>
      <h2 className="mb-1.5 px-1 text-xs font-medium text-(--text-tertiary)">{title}</h2>
      <div className="divide-y divide-line overflow-hidden rounded-2xl border border-line bg-(--bg-surface)">
        {children}
      </div>
    </section>
  );
}

interface RowProps {
  icon: IconName;
  label: string;
  hint?: string;
  count?: number;
  danger?: boolean;
  onClick: () => void;
  trailing?: ReactNode;
  role?: string;
  checked?: boolean;
}

function Row({ icon, label, hint, count, danger, onClick, trailing, role, checked }: RowProps) {
  return (
    <button
      type="button"
      role={role}
      aria-checked={checked}
      onClick={onClick}
      className={cx(
        "flex min-h-[52px] w-full items-center gap-3 px-4 text-left text-sm",
        danger ? "text-bad" : "text-ink",
      )}
    >
      <Icon name={icon} size={18} />
      <span className="flex min-w-0 flex-1 flex-col">
        <span className="truncate">{label}</span>
        {hint && <span className="truncate text-xs text-(--text-tertiary)">{hint}</span>}
      </span>
      {count !== undefined && <Pill count={count} />}
      {trailing ??
        (!danger && (
          <span aria-hidden="true" className="text-(--text-tertiary)">
            ›
          </span>
        ))}
    </button>
  );
}

function useScrolled(): boolean {
  const [scrolled, setScrolled] = useState(() => window.scrollY > 0);
  useEffect(() => {
    const update = () => setScrolled(window.scrollY > 0);
    window.addEventListener("scroll", update, { passive: true });
    return () => window.removeEventListener("scroll", update);
  }, []);
  return scrolled;
}

export default function MenuPage() {
  const menu = useAccountMenu();
  const items = useAccountMenuItems();
  const { org } = useAuthState();
  const { theme } = useTheme();
  const { roomsByKind } = useDashboardRoomsOptional() ?? EMPTY_DASHBOARD_ROOMS;
  const navigate = useAppNavigate();
  const phone = usePhoneWidth();
  const scrolled = useScrolled();

  useEffect(() => {
    if (!phone) void navigate("/dashboard", { replace: true });
  }, [phone, navigate]);
  if (!menu) return null;

  const item = (id: string) => items.find((entry) => entry.id === id);
  const editName = item("edit-name");
  const themeItem = item("theme");
  const tour = item("tour");
  const logout = item("logout");
  const chats = [...(roomsByKind.dm ?? []), ...(roomsByKind.group ?? [])].reduce(
    (sum, room) => sum + roomBadgeCount(room),
    0,
  );
  const reconnecting = menu.sseStatus === "error" || menu.sseStatus === "disconnected";

  const identity = (
    <>
      <AccountAvatar account={menu} size={56} />
      <span className="flex min-w-0 flex-1 flex-col">
        <span className="truncate text-base font-semibold text-ink">{menu.displayName}</span>
        <span className="truncate text-sm text-(--text-tertiary)">{menu.email}</span>
      </span>
    </>
  );

  return (
    <div data-menu-page="" className="flex flex-col pb-[calc(64px+var(--safe-bottom))]">
      <MobileHeader
        lead="none"
        center={<OrgSwitcher org={org} variant="phone" />}
        className={scrolled ? "border-b border-line" : undefined}
      />
      {reconnecting && (
        <p
          title={menu.sseError ?? undefined}
          className="px-4 py-1.5 text-center text-xs text-(--text-tertiary)"
        >
          Reconnecting…
        </p>
      )}
      <div className="flex flex-col gap-5 px-4 py-4">
        {editName ? (
          <button
            type="button"
            aria-label={`${menu.displayName}, edit profile`}
            onClick={editName.onSelect}
            className="flex items-center gap-3 text-left"
          >
            {identity}
            <span aria-hidden="true" className="text-(--text-tertiary)">
              ›
            </span>
          </button>
        ) : (
          <div data-identity="" className="flex items-center gap-3">
            {identity}
          </div>
        )}
        {(menu.hasOrg || menu.agentsAndSkills) && (
          <Section title="Workspace">
            {menu.hasOrg && (
              <Row
                icon="inbox"
                label="Inbox"
                count={menu.inboxCount}
                onClick={() =>
                  menu.onOpenInbox ? menu.onOpenInbox() : void navigate("/dashboard/inbox")
                }
              />
            )}
            {menu.hasOrg && (
              <Row icon="doc" label="Docs" onClick={() => void navigate("/dashboard/documents")} />
            )}
            {menu.agentsAndSkills && (
              <Row
                icon="bot"
                label="Agents"
                onClick={() =>
                  menu.onOpenAgents ? menu.onOpenAgents() : void navigate(AGENTS_PATH)
                }
              />
            )}
            {menu.agentsAndSkills && (
              <Row icon="skill" label="Skills" onClick={() => void navigate(SKILLS_PATH)} />
            )}
          </Section>
        )}
        {items.some((entry) => entry.group === "space") && (
          <Section title="Space">
            {items
              .filter((entry) => entry.group === "space")
              .map((entry) => (
                <Row
                  key={entry.id}
                  icon={entry.icon}
                  label={entry.label}
                  hint={entry.hint}
                  onClick={entry.onSelect}
                />
              ))}
          </Section>
        )}
        <Section title="App">
          {themeItem && (
            <Row
              icon={themeItem.icon}
              label="Dark theme"
              role="switch"
              checked={theme === "dark"}
              onClick={themeItem.onSelect}
              trailing={
                <span
                  aria-hidden="true"
                  className={cx(
                    "inline-flex h-5 w-9 items-center rounded-full p-0.5",
                    theme === "dark" ? "justify-end bg-accent-strong" : "bg-surface-2",
                  )}
                >
                  <span className="size-4 rounded-full bg-white" />
                </span>
              }
            />
          )}
          {tour && <Row icon={tour.icon} label={tour.label} onClick={tour.onSelect} />}
        </Section>
        <Section title="Account">
          <Row
            icon="user"
            label="Account"
            hint="Blocked, legal, delete"
            onClick={() => void navigate("/dashboard/account")}
          />
        </Section>
        {logout && (
          <div className="overflow-hidden rounded-2xl border border-line bg-(--bg-surface)">
            <Row icon={logout.icon} label={logout.label} danger onClick={logout.onSelect} />
          </div>
        )}
        <p className="text-center text-xs text-(--text-tertiary)">
          ovela{menu.appVersion ? ` · v${menu.appVersion}` : ""}
        </p>
      </div>
      <nav
        aria-label="Menu tabs"
        className="fixed inset-x-0 bottom-0 z-30 flex border-t border-line bg-(--bg-surface) pb-(--safe-bottom) sm:hidden"
      >
        {(
          [
            ["home", "Home", "/dashboard", 0],
            ["task", "Works", "/dashboard/works", 0],
            ["channel", "Chats", "/dashboard?tab=rooms", chats],
            ["menu", "Menu", null, 0],
          ] as const
        ).map(([icon, label, path, count]) => (
          <button
            key={label}
            type="button"
            aria-current={path === null ? "page" : undefined}
            onClick={() => path && void navigate(path)}
            className={cx(
              "flex h-14 flex-1 flex-col items-center justify-center gap-0.5 text-[11px]",
              path === null ? "text-ink" : "text-(--text-tertiary)",
            )}
          >
            <span className="relative">
              <Icon name={icon} size={20} />
              {count > 0 && (
                <span className="absolute -top-1.5 left-3">
                  <Pill count={count} />
                </span>
              )}
            </span>
            {label}
          </button>
        ))}
      </nav>
    </div>
  );
}
