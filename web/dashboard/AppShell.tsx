// The visible frame of every signed-in page: the sidebar (a fixed column on
// wide layouts, a drawer on narrow ones, the Menu page on phones), the top
// bar, the banners, the page and, in the business edition, the phone tab bar.

import { useCallback, useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { useLocation, useNavigationType } from "react-router";
import { appVersion } from "../core/desktopWindow";
import { isDesktopShell } from "../core/platform";
import { useAuthActions, useAuthStateOptional } from "../core/AuthProvider";
import type { Org, User } from "../core/sessionKeys";
import { BrandMark } from "../ui/BrandMark";
import { Icon } from "../ui/Icon";
import { isPhoneWidth, MOBILE_MENU_PATH } from "../ui/layout";
import { MobileHeader } from "../ui/MobileHeader";
import { NavigationDrawerContext } from "../ui/NavigationDrawerContext";
import { cx } from "../ui/styleClasses";
import {
  EMPTY_DASHBOARD_AGENTS,
  EMPTY_DASHBOARD_ROOMS,
  useDashboardAgentsOptional,
  useDashboardRoomsOptional,
} from "../core/DashboardProvider";
import { AutoAgentBanner } from "./AutoAgentBanner";
import { UpdateBanner } from "./UpdateBanner";
import { AccountMenu, AccountMenuContext, type AccountMenuContextValue } from "./accountMenu";
import { EditProfileDialog, NewDmDialog } from "./ProfileDialogs";
import {
  AGENTS_PATH,
  businessBadges,
  currentNavItem,
  drawerOpenAction,
  editionConfig,
  inboxCount,
  noteCameFrom,
  pageDrawsOwnHeader,
  pageFillsWindow,
} from "./navRules";
import type { NewMenuProps } from "./NewMenu";
import { PhoneTabBar } from "./PhoneTabBar";
import { useLogRoom } from "./useLogRoom";
import { TabStrip } from "./TabStrip";
import { canGoBack, useAppNavigate } from "./useAppNavigate";
import { useTabsBinding } from "./useTabsBinding";
import { Sidebar, type SidebarProps } from "./Sidebar";
import { readSidebarHidden, writeSidebarHidden } from "./sidebarPrefs";
import { useWideLayout, usePhoneWidth } from "./useLayoutWidth";
import { canManageSpace } from "./orgRoles";
import { useOrgRole } from "./useOrgRole";

/** How long a peeking sidebar stays after the pointer leaves it. */
const PEEK_HIDE_MS = 300;

export interface AppShellProps {
  user: User;
  org: Org;
  /** The active section id (overview, inbox, agents, ... or the open room's id). */
  active: string;
  children: ReactNode;
  onRefresh?: () => void;
  onCreateRoom?: () => void;
  onCreateTask?: () => void;
  onCreateSkill?: () => void;
  onCreateSkillSet?: () => void;
  onCreateDoc?: () => void;
  sseStatus?: string;
  sseError?: string | null;
  onOpenPalette?: () => void;
  onSearch?: () => void;
  onOpenInbox?: () => void;
  inboxOpen?: boolean;
  onOpenAgents?: () => void;
  agentsOpen?: boolean;
  onOpenSpace?: () => void;
  spaceOpen?: boolean;
  showUsage?: boolean;
}

function openRoomOf(pathname: string): string | null {
  const prefix = "/dashboard/rooms/";
  if (!pathname.startsWith(prefix)) return null;
  const rest = pathname.slice(prefix.length);
  try {
    return decodeURIComponent(rest);
  } catch {
    return rest;
  }
}

/** Puts the frame's marks on the document element while it is mounted. */
function useDocumentMarks(pathname: string, business: boolean): void {
  useEffect(() => {
    const root = document.documentElement;
    root.classList.add("has-tab-strip");
    return () => root.classList.remove("has-tab-strip", "page-fills-window");
  }, []);
  useEffect(() => {
    document.documentElement.classList.toggle("page-fills-window", pageFillsWindow(pathname));
  }, [pathname]);
  useEffect(() => {
    const root = document.documentElement;
    if (business) root.setAttribute("data-product", "business");
    else root.removeAttribute("data-product");
    return () => root.removeAttribute("data-product");
  }, [business]);
}

/** The application version for the account menu: desktop shell only, "dev" when unreadable. */
function useAppVersion(): string | undefined {
  const [version, setVersion] = useState<string>();
  useEffect(() => {
    if (!isDesktopShell()) return;
    let current = true;
    appVersion().then(
      (v) => current && setVersion(v),
      () => current && setVersion("dev"),
    );
    return () => {
      current = false;
    };
  }, []);
  return version;
}

export function AppShell({
  user,
  org,
  active,
  children,
  onRefresh,
  onCreateRoom,
  onCreateTask,
  onCreateSkill,
  onCreateSkillSet,
  onCreateDoc,
  sseStatus,
  sseError,
  onOpenPalette,
  onSearch,
  onOpenInbox,
  inboxOpen,
  onOpenAgents,
  agentsOpen,
  onOpenSpace,
  spaceOpen,
  showUsage = false,
}: AppShellProps) {
  const { logout } = useAuthActions();
  useTabsBinding();
  // The frame may draw before the store's provider is there: empty lists.
  const { rooms, roomsByKind } = useDashboardRoomsOptional() ?? EMPTY_DASHBOARD_ROOMS;
  const { agents, currentAgentId, onlineAgents } =
    useDashboardAgentsOptional() ?? EMPTY_DASHBOARD_AGENTS;
  const role = useOrgRole();
  const location = useLocation();
  const navigationType = useNavigationType();
  const navigate = useAppNavigate();
  const { pathname, search } = location;

  const config = editionConfig(org.product);
  const business = config.whatsapp;
  const wide = useWideLayout();
  const phone = usePhoneWidth();
  useDocumentMarks(pathname, business);
  const version = useAppVersion();

  const current = currentNavItem(config, [...config.primary, ...config.more], pathname, search);
  const badges = useMemo(() => (business ? businessBadges(rooms) : {}), [business, rooms]);
  const inbox = useMemo(() => inboxCount(rooms, currentAgentId), [rooms, currentAgentId]);

  // Where each history entry was reached from, for the phone's drawer button.
  const cameFrom = useRef(new Map<string, string>());
  const previous = useRef<{ key: string; pathname: string } | null>(null);
  useEffect(() => {
    noteCameFrom(cameFrom.current, previous.current, location.key, navigationType);
    previous.current = { key: location.key, pathname };
  }, [location.key, pathname, navigationType]);

  // Drawer (narrow layouts).
  const [drawerOpen, setDrawerOpen] = useState(false);
  const closeButton = useRef<HTMLButtonElement>(null);
  const closeDrawer = useCallback(() => setDrawerOpen(false), []);
  useEffect(() => setDrawerOpen(false), [pathname, search]);
  useEffect(() => {
    if (phone || wide) setDrawerOpen(false);
  }, [phone, wide]);
  useEffect(() => {
    if (!drawerOpen) return;
    const before = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    // The document element is the page's scroller.
    const root = document.documentElement;
    const overflow = root.style.overflow;
    root.style.overflow = "hidden";
    closeButton.current?.focus();
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== "Escape" || event.defaultPrevented) return;
      event.preventDefault();
      setDrawerOpen(false);
    };
    document.addEventListener("keydown", onKey, true);
    return () => {
      document.removeEventListener("keydown", onKey, true);
      root.style.overflow = overflow;
      before?.focus();
    };
  }, [drawerOpen]);

  const locationKey = location.key;
  const openNavigation = useCallback(() => {
    const action = drawerOpenAction(isPhoneWidth(), cameFrom.current.get(locationKey), canGoBack());
    if (action === "drawer") setDrawerOpen(true);
    else if (action === "back") void navigate(-1);
    else void navigate(MOBILE_MENU_PATH);
  }, [locationKey, navigate]);
  const drawerContext = useMemo(() => ({ open: openNavigation }), [openNavigation]);

  // Hidden sidebar and its peek (wide layouts).
  const [hidden, setHidden] = useState(readSidebarHidden);
  const [peek, setPeek] = useState(false);
  const peekTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const endPeek = () => {
    clearTimeout(peekTimer.current);
    setPeek(false);
  };
  const toggleHidden = useCallback(() => {
    clearTimeout(peekTimer.current);
    setPeek(false);
    setHidden((was) => {
      writeSidebarHidden(!was);
      return !was;
    });
  }, []);
  useEffect(() => () => clearTimeout(peekTimer.current), []);
  useEffect(() => {
    if (!wide) return;
    const onKey = (event: KeyboardEvent) => {
      if (event.defaultPrevented || event.altKey || event.shiftKey) return;
      if (!(event.ctrlKey || event.metaKey)) return;
      if (event.key !== "\\" && event.code !== "Backslash") return;
      event.preventDefault();
      toggleHidden();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [wide, toggleHidden]);
  const peekEnter = () => {
    clearTimeout(peekTimer.current);
    setPeek(true);
  };
  const peekLeave = () => {
    clearTimeout(peekTimer.current);
    peekTimer.current = setTimeout(() => setPeek(false), PEEK_HIDE_MS);
  };

  // Dialogs of the account menu and the New menu.
  const [newDmOpen, setNewDmOpen] = useState(false);
  const [editName, setEditName] = useState<string | null>(null);
  const self = agents.find((agent) => agent.agent_id === currentAgentId && !agent.revoked_at);
  const displayName = self?.name || user.name;

  const full = config.newMenuFull;
  const newMenu: NewMenuProps = {
    onNewMessage: () => setNewDmOpen(true),
    onCreateRoom,
    onCreateTask: full ? onCreateTask : undefined,
    onCreateDoc: full ? onCreateDoc : undefined,
    onCreateSkill: full ? onCreateSkill : undefined,
    onCreateSkillSet: full && canManageSpace(role) ? onCreateSkillSet : undefined,
    onNewAgent: full ? () => void navigate(AGENTS_PATH) : undefined,
  };

  const sidebarProps: Omit<SidebarProps, "placement"> = {
    config,
    org,
    active,
    current,
    openRoomId: openRoomOf(pathname),
    roomsByKind,
    agents,
    myId: currentAgentId,
    online: onlineAgents,
    badges,
    inboxCount: inbox,
    hidden,
    onToggleHidden: toggleHidden,
    onCloseDrawer: closeDrawer,
    closeButtonRef: closeButton,
    onSearch,
    newMenu,
    onNewMessage: () => setNewDmOpen(true),
    onCreateRoom,
    onOpenInbox,
    inboxOpen,
    onOpenAgents,
    agentsOpen,
    sseStatus,
    sseError,
    footer: <AccountMenu />,
  };

  // The account menu offers Logs once the space's log room is known to exist.
  const showLogs = !!useLogRoom(useAuthStateOptional()?.space);
  const accountMenu: AccountMenuContextValue = {
    displayName,
    self,
    email: user.email,
    sseStatus,
    sseError,
    appVersion: version,
    active,
    showUsage,
    showLogs,
    spaceOpen,
    onOpenSpace: () => {
      setDrawerOpen(false);
      if (onOpenSpace) onOpenSpace();
      else void navigate("/dashboard?tab=space");
    },
    onEditName: currentAgentId ? () => setEditName(displayName) : undefined,
    onLogout: () => {
      logout();
      window.location.assign("/login");
    },
    hasOrg: true,
    inboxCount: inbox,
    onOpenInbox,
    onOpenAgents,
    agentsAndSkills: config.sidebar.agentsAndSkills,
  };

  let topBar: ReactNode = null;
  if (onOpenPalette && current !== "inbox") {
    topBar = (
      <MobileHeader
        lead="drawer"
        leadClassName="max-sm:hidden"
        center={
          <button
            type="button"
            onClick={onOpenPalette}
            className="mx-1 flex h-10 w-full items-center gap-2 rounded-full bg-surface-2 px-4 text-left text-sm text-(--text-tertiary)"
          >
            <Icon name="search" size={16} />
            <span className="flex-1">Search</span>
            <span className="hidden text-xs sm:inline">⌘K</span>
          </button>
        }
      />
    );
  } else if (!pageDrawsOwnHeader(pathname) && current !== "inbox") {
    topBar = <MobileHeader lead="drawer" center={<BrandMark size={22} />} />;
  }

  const column = wide && !hidden;
  // Rooms and documents bring their own controls at the bottom.
  const tabBar = business && phone && !pageFillsWindow(pathname);
  return (
    <NavigationDrawerContext.Provider value={drawerContext}>
      <AccountMenuContext.Provider value={accountMenu}>
        <div data-app-shell="" className="min-h-[calc(100*var(--vh))] bg-(--bg-base)">
          {column && (
            <aside className="fixed inset-y-0 left-0 z-30 w-(--sidebar-w)">
              <Sidebar {...sidebarProps} placement="column" />
            </aside>
          )}
          {wide && hidden && (
            <>
              <div
                data-sidebar-edge=""
                className="fixed inset-y-0 left-0 z-40 w-2"
                onMouseEnter={peekEnter}
                onMouseLeave={peekLeave}
              />
              {peek && (
                <aside
                  data-sidebar-peek=""
                  className="fixed inset-y-2 left-2 z-40 w-(--sidebar-w) overflow-hidden rounded-2xl shadow-(--float-shadow)"
                  onMouseEnter={peekEnter}
                  onMouseLeave={peekLeave}
                >
                  <Sidebar
                    {...sidebarProps}
                    onToggleHidden={() => {
                      endPeek();
                      toggleHidden();
                    }}
                    placement="column"
                  />
                </aside>
              )}
            </>
          )}
          {!wide && drawerOpen && (
            <>
              <div
                data-drawer-backdrop=""
                className="fixed inset-0 z-40 bg-black/50"
                onClick={closeDrawer}
              />
              <aside
                role="dialog"
                aria-modal="true"
                aria-label="Navigation"
                className="fixed inset-y-0 left-0 z-50 w-(--sidebar-w) max-w-[85vw] shadow-(--float-shadow)"
              >
                <Sidebar {...sidebarProps} placement="drawer" />
              </aside>
            </>
          )}
          <div
            data-page-column=""
            data-sidebar-hidden={wide && hidden ? "" : undefined}
            className={cx(
              "flex min-h-[calc(100*var(--vh))] min-w-0 flex-col",
              column && "ml-[calc(var(--sidebar-w)+4px)]",
              tabBar && "pb-[calc(56px+var(--safe-bottom))]",
            )}
          >
            <TabStrip />
            {topBar}
            <AutoAgentBanner />
            <UpdateBanner />
            <div className="flex min-h-0 min-w-0 flex-1 flex-col">{children}</div>
            {tabBar && (
              <PhoneTabBar config={config} pathname={pathname} search={search} badges={badges} />
            )}
          </div>
          {newDmOpen && <NewDmDialog onClose={() => setNewDmOpen(false)} />}
          {editName !== null && (
            <EditProfileDialog
              name={editName}
              onClose={() => setEditName(null)}
              onSaved={onRefresh}
            />
          )}
        </div>
      </AccountMenuContext.Provider>
    </NavigationDrawerContext.Provider>
  );
}
