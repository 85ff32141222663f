// The account menu at the sidebar's foot: who is signed in, the live-update
// state, the theme, the space's administration pages, the tour and logout.
// `AppShell` fills its data; the phone's Menu page shows the same items.

import { createContext, useContext, useRef, useState } from "react";
import type { Agent } from "../core/dashboardRules";
import { useTheme } from "../shell/ThemeProvider";
import { AgentAvatar } from "../ui/AgentAvatar";
import { Icon } from "../ui/Icon";
import type { IconName } from "../ui/Icon";
import { cx } from "../ui/styleClasses";
import { MENU_PANEL_CLASS, useDismissOnOutside } from "./useDismissOnOutside";
import { useAppNavigate } from "./useAppNavigate";

export interface AccountMenuContextValue {
  displayName: string;
  self?: Agent;
  email: string;
  sseStatus?: string;
  sseError?: string | null;
  appVersion?: string;
  active: string;
  showUsage: boolean;
  showLogs: boolean;
  spaceOpen?: boolean;
  onOpenSpace?: () => void;
  onEditName?: () => void;
  onLogout: () => void;
  hasOrg: boolean;
  inboxCount: number;
  onOpenInbox?: () => void;
  onOpenAgents?: () => void;
  agentsAndSkills: boolean;
}

export const AccountMenuContext = createContext<AccountMenuContextValue | null>(null);

export function useAccountMenu(): AccountMenuContextValue | null {
  return useContext(AccountMenuContext);
}

export type AccountMenuGroup = "me" | "space" | "help" | "out";

export interface AccountMenuItem {
  id: string;
  group: AccountMenuGroup;
  label: string;
  icon: IconName;
  hint?: string;
  onSelect: () => void;
}

export interface AccountMenuEnvironment {
  theme: "light" | "dark";
  toggleTheme: () => void;
  navigate: (to: string) => void;
}

/** The menu's items in their order; none without a context. */
export function accountMenuItems(
  menu: AccountMenuContextValue | null,
  env: AccountMenuEnvironment,
): AccountMenuItem[] {
  if (!menu) return [];
  const open = (section: string) => (menu.active === section ? "Open" : undefined);
  const items: (AccountMenuItem | false | undefined)[] = [
    menu.onEditName && {
      id: "edit-name",
      group: "me",
      label: "Edit profile",
      icon: "user",
      onSelect: menu.onEditName,
    },
    {
      id: "theme",
      group: "me",
      label: env.theme === "dark" ? "Light theme" : "Dark theme",
      icon: env.theme === "dark" ? "sun" : "moon",
      onSelect: env.toggleTheme,
    },
    menu.onOpenSpace && {
      id: "space",
      group: "space",
      label: "Space",
      icon: "building",
      hint: menu.spaceOpen ? "Open" : undefined,
      onSelect: menu.onOpenSpace,
    },
    {
      id: "connections",
      group: "space",
      label: "Connections",
      icon: "link",
      hint: open("connections"),
      onSelect: () => env.navigate("/dashboard/connections"),
    },
    menu.showLogs && {
      id: "logs",
      group: "space",
      label: "Logs",
      icon: "list",
      hint: open("logs"),
      onSelect: () => env.navigate("/dashboard/logs"),
    },
    menu.showUsage && {
      id: "usage",
      group: "space",
      label: "Usage",
      icon: "chart",
      hint: open("usage"),
      onSelect: () => env.navigate("/dashboard/usage"),
    },
    {
      id: "tour",
      group: "help",
      label: "Take the tour",
      icon: "map",
      onSelect: () => env.navigate("/dashboard?tour=1"),
    },
    { id: "logout", group: "out", label: "Log out", icon: "logout", onSelect: menu.onLogout },
  ];
  return items.filter((item): item is AccountMenuItem => !!item);
}

/** The items of the frame's account menu, bound to the theme and the router. */
export function useAccountMenuItems(): AccountMenuItem[] {
  const menu = useAccountMenu();
  const { theme, toggleTheme } = useTheme();
  const navigate = useAppNavigate();
  return accountMenuItems(menu, { theme, toggleTheme, navigate: (to) => void navigate(to) });
}

const STATUS_DOT: Record<string, string> = {
  connected: "bg-(--success)",
  connecting: "bg-(--warning) animate-pulse",
  error: "bg-(--danger)",
  disconnected: "bg-(--text-tertiary)",
};

function StatusDot({ status, className }: { status?: string; className?: string }) {
  return (
    <span
      data-stream-status={status ?? ""}
      className={cx(
        "inline-block size-2 rounded-full",
        STATUS_DOT[status ?? "disconnected"] ?? STATUS_DOT.disconnected,
        className,
      )}
    />
  );
}

export function AccountAvatar({
  account,
  size = 28,
}: {
  account: AccountMenuContextValue;
  size?: number;
}) {
  return (
    <AgentAvatar
      name={account.displayName}
      agentId={account.self?.agent_id}
      agentType="user"
      avatar={account.self ? account.self.avatar : undefined}
      size={size}
    />
  );
}

/** The foot line's state word and version. */
export function streamFootText(status: string | undefined, version: string | undefined): string {
  const word = status === "connected" ? "Live" : status || "Offline";
  return version ? `${word} · v${version}` : word;
}

export function AccountMenu() {
  const menu = useAccountMenu();
  const items = useAccountMenuItems();
  const [open, setOpen] = useState(false);
  const box = useRef<HTMLDivElement>(null);
  useDismissOnOutside(box, open, () => setOpen(false));
  if (!menu) return null;
  const tooltip = menu.sseError || `Live updates: ${menu.sseStatus ?? "disconnected"}`;
  return (
    <div ref={box} className="relative px-2 py-2">
      {open && (
        <div
          role="menu"
          aria-label="Account"
          className={cx(MENU_PANEL_CLASS, "absolute right-2 bottom-full left-2 z-50 mb-1 py-1")}
        >
          {items.map((item, index) => (
            <div key={item.id}>
              {index > 0 && items[index - 1]?.group !== item.group && (
                <div role="separator" className="my-1 border-t border-line" />
              )}
              <button
                type="button"
                role="menuitem"
                data-item={item.id}
                onClick={() => {
                  setOpen(false);
                  item.onSelect();
                }}
                className={cx(
                  "flex w-full items-center gap-2.5 px-3 py-2 text-left text-sm hover:bg-surface-2",
                  item.id === "logout" ? "text-(--danger)" : "text-ink",
                )}
              >
                <Icon name={item.icon} size={16} />
                <span className="flex-1">{item.label}</span>
                {item.hint && <span className="text-xs text-(--text-tertiary)">{item.hint}</span>}
              </button>
            </div>
          ))}
          <div
            data-account-foot=""
            className="mt-1 flex items-center gap-2 border-t border-line px-3 pt-2 pb-1 text-xs text-(--text-tertiary)"
          >
            <StatusDot status={menu.sseStatus} />
            <span>{streamFootText(menu.sseStatus, menu.appVersion)}</span>
          </div>
        </div>
      )}
      <button
        type="button"
        data-tour="space"
        aria-haspopup="menu"
        aria-expanded={open}
        aria-label="Account menu"
        onClick={() => setOpen((was) => !was)}
        className="flex w-full min-w-0 items-center gap-2 rounded-xl px-2 py-1.5 text-left hover:bg-surface-2"
      >
        <span className="relative shrink-0">
          <AccountAvatar account={menu} size={28} />
          <span title={tooltip} className="absolute -right-0.5 -bottom-0.5 flex">
            <StatusDot status={menu.sseStatus} className="ring-2 ring-(--bg-surface)" />
          </span>
        </span>
        <span className="flex min-w-0 flex-1 flex-col text-xs">
          <span className="truncate font-semibold text-ink">{menu.displayName}</span>
          <span className="truncate text-(--text-tertiary)">{menu.email}</span>
        </span>
        <Icon name="more" size={16} className="text-(--text-tertiary)" />
      </button>
    </div>
  );
}
