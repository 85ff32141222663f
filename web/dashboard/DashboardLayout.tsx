// The signed-in frame around the tab panes: the navigation frame with the
// session data and the openers, the overlays (Inbox popover, Agents
// overlay, Space sheet), the create dialogs, the share sheet host, the
// Android navigation bridge, the scroll restore of narrow layouts and the
// navigator of clicked notifications. The app root loads this module lazily.

import { lazy, Suspense, useCallback, useEffect, useMemo, useState } from "react";
import { useLocation } from "react-router";
import { useAuthState } from "../core/AuthProvider";
import type { Org, User } from "../core/sessionKeys";
import { AppShell } from "./AppShell";
import { CreateDocDialog, CreateRoomDialog, CreateTaskDialog } from "./CreateDialogs";
import { activeSectionOf } from "./dashboardRoutes";
import {
  DashboardLayoutActionsContext,
  useDashboardLayoutActions,
  type DashboardLayoutActions,
} from "./DashboardLayoutActions";
import { renderDashboardPage } from "./DashboardRoutes";
import {
  canManageSpace,
  isOwnerOrAdmin,
  useGlobalPalette,
  useLayoutStore,
  useOrgRole,
} from "./layoutLinks";

import { useAndroidNavigation, useNotificationNavigator } from "./layoutBridges";
import { ShareTargetHost } from "./ShareTargetHost";
import { NewSkillDialog, NewSkillSetDialog } from "../skills/NewSkillDialogs";
import { TabPaneHost } from "./TabPaneHost";
import { useAppNavigate } from "./useAppNavigate";
import { usePhoneScrollRestore } from "./usePhoneScrollRestore";

const InboxPopover = lazy(() => import("../home/InboxPopover"));
const AgentsOverlay = lazy(() =>
  import("./AgentsStandIns").then((m) => ({ default: m.AgentsOverlay })),
);
const SpaceModal = lazy(() => import("./SpaceModal").then((m) => ({ default: m.SpaceModal })));

export { isNotificationRoute } from "./dashboardRoutes";
export { useDashboardLayoutActions };
export type { DashboardLayoutActions };

/** The sidebar's Inbox entry, beside which the popover opens. */
const INBOX_ANCHOR = '[data-tour="inbox"]';

type CreateDialog = "room" | "task" | "doc" | "skill" | "skill-set";

const FALLBACK_USER: User = Object.freeze({ id: 0, name: "User", email: "" });

function fallbackOrg(space: string | null): Org {
  return { id: 0, name: "Organization", space_id: space ?? "" };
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
        {inboxOpen && (
          <InboxPopover anchor={INBOX_ANCHOR} onClose={closeInbox} afterOpen={closeInbox} />
        )}
        {agentsOpen && <AgentsOverlay onClose={() => setAgentsOpen(false)} />}
      </Suspense>
      {spaceOpen && session.org && (
        <Suspense fallback={null}>
          <SpaceModal org={session.org} onClose={() => setSpaceOpen(false)} />
        </Suspense>
      )}
      <ShareTargetHost />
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
      {dialog === "skill" && (
        <NewSkillDialog
          busy={busy}
          setBusy={setBusy}
          onClose={closeDialog}
          refresh={store.refresh}
        />
      )}
      {dialog === "skill-set" && manager && (
        <NewSkillSetDialog
          busy={busy}
          setBusy={setBusy}
          onClose={closeDialog}
          refreshRooms={store.refreshRooms}
          openSet={(id) => navigate(`/dashboard/skill-sets/${encodeURIComponent(id)}`)}
        />
      )}
    </AppShell>
  );
}
