// The route table under "/dashboard". Every tab pane renders it for its own
// location, so each tab keeps its own page alive. Screens load lazily on
// first use; a redirect replaces the current entry through the tab-aware
// navigate, so a redirect inside a background tab changes that tab.

import { lazy, Suspense, useEffect, type ReactNode } from "react";
import {
  Route,
  Routes,
  UNSAFE_RouteContext as RouteContext,
  useLocation,
  useParams,
  type Location,
} from "react-router";
import { useAuthState, useProduct } from "../core/AuthProvider";
import { PageLoader } from "../ui/MascotLoader";
import { documentsPathFor } from "./dashboardRoutes";
import { editionConfig } from "./navRules";
import { canGoBack, useAppNavigate } from "./useAppNavigate";

const MenuPage = lazy(() => import("./MenuPage"));
const HomePage = lazy(() => import("../home/HomePage"));
const WorksPage = lazy(() => import("../home/WorksPage"));
const AccountPage = lazy(() => import("./AccountPage"));
// The room screen lives in the conversations area, which imports from this
// folder; loading it lazily keeps the two apart at module level.
const RoomView = lazy(() => import("../conversations/RoomView"));
const LogsPage = lazy(() => import("./LogsPage"));
const InboxPopover = lazy(() => import("../home/InboxPopover"));
const AgentsPageRoute = lazy(() => import("./AgentsStandIns"));
const SkillEditor = lazy(() => import("../skills/SkillEditor"));
const SkillSetEditor = lazy(() => import("../skills/SkillSetEditor"));
const UsagePage = lazy(() => import("./UsagePage"));
const MarketplacePage = lazy(() => import("../skills/MarketplacePage"));
const TemplatePage = lazy(() => import("../skills/TemplatePage"));
const TemplateEditor = lazy(() => import("../skills/TemplateEditor"));
const DocsPage = lazy(() => import("../documents/DocsPage"));
const WaInboxView = lazy(() => import("../connections/WaInboxView"));
const ConnectionsPage = lazy(() => import("../connections/ConnectionsPage"));
const SpaceModal = lazy(() => import("./SpaceModal").then((m) => ({ default: m.SpaceModal })));

/** The pane's loader while a lazily loaded screen arrives: full height, centred. */
export function PaneLoader() {
  return (
    <div className="flex min-h-[calc(60*var(--vh))] items-center justify-center lg:h-full">
      <PageLoader />
    </div>
  );
}

/**
 * On wide layouts the screen sits in a full-height panel with 4 px around
 * it, a rounded soft border, the base background and its own scrolling;
 * narrower, it adds nothing.
 */
export function PageCard({ children }: { children: ReactNode }) {
  return (
    <div className="lg:h-full lg:p-1">
      <div className="lg:h-full lg:overflow-y-auto lg:rounded-2xl lg:border lg:border-(--border-soft) lg:bg-(--bg-base)">
        {children}
      </div>
    </div>
  );
}

/** Replaces the current entry (of this pane's tab) with `to`. */
function Redirect({ to }: { to: string }) {
  const navigate = useAppNavigate();
  useEffect(() => {
    navigate(to, { replace: true });
  }, [navigate, to]);
  return null;
}

function DocsRedirect() {
  const { room = "" } = useParams();
  return <Redirect to={documentsPathFor(room)} />;
}

/** "/dashboard": the customer inbox for the business edition without a tab, else the home page. */
function DashboardHome() {
  const customersHome = editionConfig(useProduct()).home === "customers";
  const { org } = useAuthState();
  const { search } = useLocation();
  const navigate = useAppNavigate();
  const tab = new URLSearchParams(search).get("tab");
  if (customersHome && tab === null) return <WaInboxView />;
  if (customersHome && tab === "space") {
    return (
      <>
        <WaInboxView />
        {org && (
          <Suspense fallback={null}>
            <SpaceModal org={org} onClose={() => navigate("/dashboard", { replace: true })} />
          </Suspense>
        )}
      </>
    );
  }
  return <HomePage />;
}

// An opened row has already navigated away from the route: nothing to close.
const leftPage = () => {};

/** "/dashboard/inbox": the home page with the inbox popover over it. */
function InboxRoute() {
  const navigate = useAppNavigate();
  const close = () => {
    if (canGoBack()) navigate(-1);
    else navigate("/dashboard", { replace: true });
  };
  return (
    <>
      <HomePage />
      <Suspense fallback={null}>
        <InboxPopover onClose={close} afterOpen={leftPage} />
      </Suspense>
    </>
  );
}

/** "/dashboard/agents": the agents page over the home page, with no close of its own. */
function AgentsRoute() {
  return (
    <>
      <HomePage />
      <Suspense fallback={null}>
        <AgentsPageRoute />
      </Suspense>
    </>
  );
}

/** The Documents screen in its card. */
function DocsScreen() {
  return (
    <div className="h-full lg:p-1">
      <div className="h-full overflow-hidden lg:rounded-2xl lg:border lg:border-(--border-soft) lg:bg-(--bg-base)">
        <DocsPage />
      </div>
    </div>
  );
}

/** Routes nest from the root whatever route the frame itself was matched by. */
const ROOT_ROUTE = { outlet: null, matches: [], isDataRoute: false };

export function DashboardRoutes({ location }: { location: Location }) {
  return (
    <RouteContext.Provider value={ROOT_ROUTE}>
      <Suspense fallback={<PaneLoader />}>
        <Routes location={location}>
          <Route path="/dashboard" element={<DashboardHome />} />
          <Route path="/dashboard/customers" element={<WaInboxView />} />
          <Route path="/dashboard/getting-started" element={<Redirect to="/dashboard" />} />
          <Route path="/dashboard/threads" element={<Redirect to="/dashboard" />} />
          <Route path="/dashboard/agents" element={<AgentsRoute />} />
          <Route path="/dashboard/managed" element={<Redirect to="/dashboard/agents" />} />
          <Route path="/dashboard/connections" element={<ConnectionsPage />} />
          <Route path="/dashboard/connections/:section" element={<ConnectionsPage />} />
          <Route
            path="/dashboard/usage"
            element={
              <PageCard>
                <UsagePage />
              </PageCard>
            }
          />
          <Route
            path="/dashboard/logs"
            element={
              <PageCard>
                <LogsPage />
              </PageCard>
            }
          />
          <Route path="/dashboard/inbox" element={<InboxRoute />} />
          <Route path="/dashboard/works" element={<WorksPage />} />
          <Route path="/dashboard/menu" element={<MenuPage />} />
          <Route
            path="/dashboard/account"
            element={
              <PageCard>
                <AccountPage />
              </PageCard>
            }
          />
          <Route path="/dashboard/workflows" element={<Redirect to="/dashboard/works" />} />
          <Route
            path="/dashboard/marketplace"
            element={
              <PageCard>
                <MarketplacePage />
              </PageCard>
            }
          />
          <Route
            path="/dashboard/marketplace/new"
            element={
              <PageCard>
                <TemplateEditor />
              </PageCard>
            }
          />
          <Route
            path="/dashboard/marketplace/:id"
            element={
              <PageCard>
                <TemplatePage />
              </PageCard>
            }
          />
          <Route
            path="/dashboard/marketplace/:id/edit"
            element={
              <PageCard>
                <TemplateEditor />
              </PageCard>
            }
          />
          <Route path="/dashboard/rooms/:room" element={<RoomView />} />
          <Route
            path="/dashboard/skills/:room"
            element={
              <PageCard>
                <SkillEditor />
              </PageCard>
            }
          />
          <Route
            path="/dashboard/skill-sets/:set"
            element={
              <PageCard>
                <SkillSetEditor />
              </PageCard>
            }
          />
          <Route path="/dashboard/docs/:room" element={<DocsRedirect />} />
          <Route path="/dashboard/documents" element={<DocsScreen />} />
          <Route path="/dashboard/documents/:id" element={<DocsScreen />} />
          <Route path="*" element={<Redirect to="/dashboard" />} />
        </Routes>
      </Suspense>
    </RouteContext.Provider>
  );
}

/** The page renderer the tab pane host calls with each pane's location. */
export function renderDashboardPage(location: Location): ReactNode {
  return <DashboardRoutes location={location} />;
}
