// The signed-in frame around the tab panes: the navigation frame with the
// session data and the openers, the overlays (Inbox popover, Agents
// overlay, Space sheet), the create dialogs, the share sheet host, the
// Android navigation bridge, the scroll restore of narrow layouts and the
// navigator of clicked notifications. The app root loads this module lazily.

import { Suspense, useCallback, useEffect, useMemo, useRef, useState } from "react";
import { useLocation } from "react-router";
import { useAuthState } from "../core/AuthProvider";
import { logger } from "../core/logger";
import { isAndroid } from "../core/platform";
import type { Org, User } from "../core/sessionKeys";
import { AppShell } from "./AppShell";
import { CreateDocDialog, CreateRoomDialog, CreateTaskDialog } from "./CreateDialogs";
import { activeSectionOf, isNotificationRoute } from "./dashboardRoutes";
import {
  DashboardLayoutActionsContext,
  useDashboardLayoutActions,
  type DashboardLayoutActions,
} from "./DashboardLayoutActions";
import { renderDashboardPage } from "./DashboardRoutes";
import {
  canManageSpace,
  isOwnerOrAdmin,
  setNotificationNavigator,
  useGlobalPalette,
  useLayoutStore,
  useOrgRole,
} from "./layoutLinks";
import { NotYetAvailableOverlay } from "./NotYetAvailable";
import { TabPaneHost } from "./TabPaneHost";
import { useAppNavigate, type AppNavigate } from "./useAppNavigate";
import { usePhoneScrollRestore } from "./usePhoneScrollRestore";

export { isNotificationRoute } from "./dashboardRoutes";
export { useDashboardLayoutActions };
export type { DashboardLayoutActions };

const TAG = "dashboard-layout";

type CreateDialog = "room" | "task" | "doc" | "skill" | "skill-set";

const FALLBACK_USER: User = Object.freeze({ id: 0, name: "User", email: "" });

function fallbackOrg(space: string | null): Org {
  return { id: 0, name: "Organization", space_id: space ?? "" };
}

interface PendingNavigation {
  route?: unknown;
  draft?: unknown;
}

interface AndroidWindow {
  __ovelaNavigate?: (route: unknown, draft: unknown) => void;
  __pendingOvelaNavigation?: PendingNavigation;
  OvelaAndroid?: { consumePendingNavigation?: () => unknown };
}

/** The Android wrapper opens rooms through a page-global function and may have one waiting. */
function useAndroidNavigation(navigate: AppNavigate): void {
  const latest = useRef(navigate);
  latest.current = navigate;
  useEffect(() => {
    if (!isAndroid()) return;
    const page = window as unknown as AndroidWindow;
    const go = (route: unknown, draft: unknown) => {
      if (!isNotificationRoute(route)) {
        logger.warn(TAG, "Ignored Android navigation to an unexpected route");
        return;
      }
      if (typeof draft === "string" && draft !== "")
        latest.current(route as string, { state: { draft } });
      else latest.current(route as string);
    };
    page.__ovelaNavigate = go;
    const bridge = page.OvelaAndroid;
    if (typeof bridge?.consumePendingNavigation === "function") {
      const text = bridge.consumePendingNavigation();
      if (typeof text === "string" && text !== "") {
        try {
          const pending = JSON.parse(text) as PendingNavigation | null;
          if (pending?.route) go(pending.route, pending.draft);
        } catch {
          logger.warn(TAG, "Failed to parse pending navigation");
        }
      }
    }
    const slot = page.__pendingOvelaNavigation;
    if (slot && typeof slot === "object") {
      delete page.__pendingOvelaNavigation;
      go(slot.route, slot.draft);
    }
    return () => {
      delete page.__ovelaNavigate;
    };
  }, []);
}

/** Clicked desktop and web notifications open their path through the frame while it is mounted. */
function useNotificationNavigator(navigate: AppNavigate): void {
  const latest = useRef(navigate);
  latest.current = navigate;
  useEffect(() => {
    setNotificationNavigator((path) => latest.current(path));
    return () => setNotificationNavigator(null);
  }, []);
}

export function DashboardLayout() {
  const location = useLocation();
  const session = useAuthState();
  const store = useLayoutStore();
  const role = useOrgRole();
  const openPalette = useGlobalPalette();
  const navigate = useAppNavigate();

  const [dialog, setDialog] = useState<CreateDialog | null>(null);
  const [busy, setBusy] = useState(false);
  const [inboxOpen, setInboxOpen] = useState(false);
  const [agentsOpen, setAgentsOpen] = useState(false);
  const [spaceOpen, setSpaceOpen] = useState(false);

  useNotificationNavigator(navigate);
  useAndroidNavigation(navigate);
  usePhoneScrollRestore();

  // The overlays close when the page changes (not when only the query does).
  useEffect(() => {
    setInboxOpen(false);
    setAgentsOpen(false);
    setSpaceOpen(false);
  }, [location.pathname]);

  const manager = isOwnerOrAdmin(role);
  const actions = useMemo<DashboardLayoutActions>(
    () => ({
      openCreateRoom: () => setDialog("room"),
      openCreateTask: () => setDialog("task"),
      openCreateSkill: () => setDialog("skill"),
      openCreateDoc: () => setDialog("doc"),
      ...(manager ? { openCreateSkillSet: () => setDialog("skill-set") } : {}),
    }),
    [manager],
  );

  const closeDialog = useCallback(() => setDialog(null), []);
  const closeInbox = useCallback(() => setInboxOpen(false), []);
  const { pathname, search } = location;
  const user = store.user ?? FALLBACK_USER;
  const org = session.org ?? store.org ?? fallbackOrg(session.space);
  const palettePage = pathname === "/dashboard" || pathname === "/dashboard/works";

  return (
    <AppShell
      user={user}
      org={org}
      active={activeSectionOf(pathname, search)}
      onRefresh={() => void store.refresh()}
      onCreateRoom={actions.openCreateRoom}
      onCreateTask={actions.openCreateTask}
      onCreateSkill={actions.openCreateSkill}
      onCreateSkillSet={actions.openCreateSkillSet}
      onCreateDoc={actions.openCreateDoc}
      showUsage={canManageSpace(role)}
      sseStatus={store.sseStatus}
      sseError={store.sseError}
      onOpenPalette={palettePage ? openPalette : undefined}
      onSearch={openPalette}
      onOpenInbox={
        pathname === "/dashboard/inbox" ? undefined : () => setInboxOpen((open) => !open)
      }
      inboxOpen={inboxOpen}
      onOpenAgents={pathname === "/dashboard/agents" ? undefined : () => setAgentsOpen(true)}
      agentsOpen={agentsOpen}
      onOpenSpace={session.org ? () => setSpaceOpen(true) : undefined}
      spaceOpen={spaceOpen}
    >
      <DashboardLayoutActionsContext.Provider value={actions}>
        <TabPaneHost page={renderDashboardPage} />
      </DashboardLayoutActionsContext.Provider>
      <Suspense fallback={null}>
        {inboxOpen && <NotYetAvailableOverlay screen="Inbox" onClose={closeInbox} />}
        {agentsOpen && (
          <NotYetAvailableOverlay screen="Agents" onClose={() => setAgentsOpen(false)} />
        )}
      </Suspense>
      {spaceOpen && session.org && (
        <NotYetAvailableOverlay screen="Space" onClose={() => setSpaceOpen(false)} />
      )}
      {dialog === "room" && (
        <CreateRoomDialog
          busy={busy}
          setBusy={setBusy}
          onClose={closeDialog}
          agents={store.agents}
          refresh={store.refresh}
        />
      )}
      {dialog === "task" && (
        <CreateTaskDialog
          busy={busy}
          setBusy={setBusy}
          onClose={closeDialog}
          agents={store.agents}
          refresh={store.refresh}
        />
      )}
      {dialog === "doc" && (
        <CreateDocDialog
          busy={busy}
          setBusy={setBusy}
          onClose={closeDialog}
          refreshRooms={store.refreshRooms}
          openDoc={(id) => navigate(`/dashboard/documents/${encodeURIComponent(id)}`)}
        />
      )}
      {dialog === "skill" && <NotYetAvailableOverlay screen="New skill" onClose={closeDialog} />}
      {dialog === "skill-set" && (
        <NotYetAvailableOverlay screen="New skill set" onClose={closeDialog} />
      )}
    </AppShell>
  );
}
