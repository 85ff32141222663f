// The teams edition's page at "/dashboard": the Home board, the Work and
// Conversations lists, the People and Skills tabs, the phone tab bar, pull to
// refresh, the delete dialog, the space sheet of "?tab=space" and the tour.

import { lazy, Suspense, useCallback, useEffect, useMemo, useState } from "react";
import { useLocation } from "react-router";
import { useAuthState, useProduct } from "../core/AuthProvider";
import {
  useDashboardActions,
  useDashboardAgents,
  useDashboardRooms,
} from "../core/DashboardProvider";
import { logger } from "../core/logger";
import { deleteRoom } from "../core/roomCalls";
import { ConfirmDialog, Dialog } from "../ui/Dialog";
import { EmptyState } from "../ui/EmptyState";
import { Icon, type IconName } from "../ui/Icon";
import { cx, SECONDARY_BUTTON_CLASS } from "../ui/styleClasses";
import { usePullToRefresh } from "../ui/usePullToRefresh";
import { useDashboardLayoutActions } from "../dashboard/DashboardLayoutActions";
import { NewMenu } from "../dashboard/NewMenu";
import { AgentTokenDialogs } from "../agents/AgentTokenDialogs";
import { BotTokenCard } from "../agents/BotTokenCard";
import { useAgentTokenActions } from "../agents/useAgentTokenActions";
import { useDeleteSkillRoom } from "../skills/useDeleteSkillRoom";
import {
  editionConfig,
  PEOPLE_PATH,
  SKILLS_PATH,
  sumUnread,
  type DashboardFilter,
  type DashboardTab,
} from "../dashboard/navRules";
import { usePhoneWidth } from "../dashboard/useLayoutWidth";
import { useAppNavigate, useTabTitle } from "../dashboard/useAppNavigate";
import {
  buildBoard,
  hasAgent as spaceHasAgent,
  homeGreeting,
  HOME_VIEW_KEY,
  isFirstRun,
  onlineBots,
  readBoardView,
  type BoardView,
} from "./board";
import { GuidedTour } from "./GuidedTour";
import { FirstRunCard, HomeBoard, HomeGreetingLine } from "./HomeBoard";
import {
  deleteErrorText,
  FILTER_LABELS,
  filterSearch,
  resolveHomeQuery,
  ROOMS_FILTER_KEY,
  roomsOfFilter,
  tabFilters,
  tabSearch,
  WORK_FILTER_KEY,
} from "./homeQuery";
import { HomeRoomList, isTouchScreen, type DeleteTarget, type RowContext } from "./HomeRoomList";
import { PeopleTab } from "./PeopleTab";
import { TeamsPhoneTabs } from "./TeamsPhoneTabs";
import { TOUR_DONE_KEY, TOUR_STEPS, tourDone } from "./tourRules";

const SkillsLibrary = lazy(() => import("../skills/SkillsLibrary"));
const SpaceModal = lazy(() =>
  import("../dashboard/SpaceModal").then((m) => ({ default: m.SpaceModal })),
);

const TAG = "home";

function readStored(key: string): string | null {
  try {
    return localStorage.getItem(key);
  } catch {
    return null;
  }
}

function writeStored(key: string, value: string): void {
  try {
    localStorage.setItem(key, value);
  } catch {
    // Storage refused: the choice lasts for this page only.
  }
}

/** Re-renders one second after every full hour, so the greeting follows the clock. */
function useHourlyRender(): number {
  const [hour, setHour] = useState(() => new Date().getHours());
  useEffect(() => {
    const now = Date.now();
    const next = new Date(now);
    next.setMinutes(60, 1, 0);
    const timer = setTimeout(() => setHour(new Date().getHours()), next.getTime() - now);
    return () => clearTimeout(timer);
  }, [hour]);
  return hour;
}

const TAB_TITLES: Partial<Record<DashboardTab, { title: string; phone?: string; lede: string }>> = {
  work: { title: "Work", lede: "Every task and doc in this workspace" },
  rooms: { title: "Conversations", phone: "Chats", lede: "Channels and direct messages" },
  people: { title: "People", lede: "Everyone in this workspace" },
};

const EMPTY: Readonly<Record<DashboardFilter, { title: string; hint: string }>> = {
  tasks: {
    title: "No tasks yet",
    hint: "A task is a piece of work with its own room. Describe one and an agent picks it up.",
  },
  docs: {
    title: "No docs yet",
    hint: "A doc is written in versions and reviewed before it is approved.",
  },
  groups: {
    title: "No channels yet",
    hint: "Channels are where you and your agents talk about the work.",
  },
  dms: { title: "No direct messages yet", hint: "Message a teammate or an agent directly." },
  whatsapp: {
    title: "No WhatsApp chats yet",
    hint: "Each WhatsApp customer who writes in gets a private room here.",
  },
};

const TAB_ICONS: Readonly<Record<DashboardTab, IconName>> = {
  recents: "home",
  work: "task",
  rooms: "channel",
  people: "users",
  skills: "skill",
  space: "building",
};

export function HomePage() {
  useTabTitle("Home");
  const { search } = useLocation();
  const navigate = useAppNavigate();
  const product = useProduct();
  const session = useAuthState();
  const { rooms, roomsByKind } = useDashboardRooms();
  const { agents, loading, onlineAgents, user, currentAgentId } = useDashboardAgents();
  const { refreshRooms, refresh } = useDashboardActions();
  const layoutActions = useDashboardLayoutActions();
  const phone = usePhoneWidth();
  const hour = useHourlyRender();
  const [touch] = useState(isTouchScreen);
  const org = session.org;
  const me = currentAgentId ?? session.agentId;

  const action = resolveHomeQuery(search, {
    work: readStored(WORK_FILTER_KEY),
    rooms: readStored(ROOMS_FILTER_KEY),
  });
  const tab: DashboardTab = action.type === "show" ? action.tab : "recents";
  const filter = action.type === "show" ? action.filter : null;
  const queryTour = action.type === "show" && action.tour;

  const [spaceOpen, setSpaceOpen] = useState(false);
  useEffect(() => {
    if (action.type === "skills") navigate(SKILLS_PATH, { replace: true });
    else if (action.type === "space") {
      setSpaceOpen(true);
      navigate("/dashboard", { replace: true });
    }
  }, [action.type, navigate]);

  const chooseTab = (next: DashboardTab) =>
    navigate(`/dashboard${tabSearch(next)}`, { replace: true });
  const chooseFilter = (next: DashboardFilter) => {
    writeStored(tab === "work" ? WORK_FILTER_KEY : ROOMS_FILTER_KEY, next);
    navigate(`/dashboard${filterSearch(tab, next)}`, { replace: true });
  };

  // The board follows the room list (and the hour that re-renders it).
  const board = useMemo(() => buildBoard(rooms, Date.now()), [rooms, hour]);
  const firstRun = useMemo(() => isFirstRun(rooms), [rooms]);
  const agentThere = spaceHasAgent(agents);
  const online = useMemo(() => onlineBots(agents, onlineAgents), [agents, onlineAgents]);
  const [view, setView] = useState<BoardView>(() => readBoardView(readStored(HOME_VIEW_KEY)));
  const changeView = (next: BoardView) => {
    setView(next);
    writeStored(HOME_VIEW_KEY, next);
  };

  // Tour: forced by the query, else once per visit until it is stored as done.
  const [tourOpen, setTourOpen] = useState(false);
  // The query's tour runs once per "?tour=1": closing it must not reopen it
  // before the cleared address has arrived.
  const [queryTourTaken, setQueryTourTaken] = useState(false);
  const [tourOffered, setTourOffered] = useState(false);
  const ready = org !== null && !loading;
  useEffect(() => {
    if (!queryTour) setQueryTourTaken(false);
  }, [queryTour]);
  useEffect(() => {
    if (!ready || tourOpen) return;
    if (queryTour && !queryTourTaken) {
      setQueryTourTaken(true);
      setTourOpen(true);
    } else if (!queryTour && !tourOffered) {
      setTourOffered(true);
      // The first-visit tour shows the teams edition's home; the business
      // edition reaches this page only through its tabs.
      const teams = product === "teams";
      if (teams && !tourDone(() => localStorage.getItem(TOUR_DONE_KEY))) setTourOpen(true);
    }
  }, [ready, queryTour, queryTourTaken, tourOpen, tourOffered, product]);
  const closeTour = useCallback(() => {
    writeStored(TOUR_DONE_KEY, "1");
    setTourOffered(true);
    setTourOpen(false);
    if (queryTour) navigate(`/dashboard${tabSearch(tab)}`, { replace: true });
  }, [queryTour, navigate, tab]);

  // Delete (skills delete through the library's own confirmation).
  const deleteSkillRoom = useDeleteSkillRoom();
  const [target, setTarget] = useState<DeleteTarget | null>(null);
  const [deleting, setDeleting] = useState(false);
  const [error, setError] = useState<string | null>(null);
  // The token actions and the People tab share the page's error box and busy flag.
  const [busy, setBusy] = useState(false);
  const tokenActions = useAgentTokenActions({ setError, setBusy });
  const confirmDelete = async () => {
    const space = session.space;
    if (!target || !space) return;
    setDeleting(true);
    try {
      await deleteRoom(space, target.room);
      await refreshRooms();
      setTarget(null);
    } catch (e) {
      logger.warn(TAG, "deleting a room failed:", e);
      setError(deleteErrorText(e));
      setTarget(null);
    } finally {
      setDeleting(false);
    }
  };

  const agentMap = useMemo(() => new Map(agents.map((a) => [a.agent_id, a])), [agents]);
  const ctx = useMemo<RowContext>(
    () => ({ me, agents: agentMap, online: onlineAgents, touch, onDelete: setTarget }),
    [me, agentMap, onlineAgents, touch],
  );
  const pull = usePullToRefresh(refresh, phone);
  const teamsPhoneNav = editionConfig(product).phone.length === 0;
  const chatsBadge = useMemo(
    () => sumUnread([...roomsByKind.group, ...roomsByKind.dm]),
    [roomsByKind.group, roomsByKind.dm],
  );
  const heading = TAB_TITLES[tab];

  let content;
  if (tab === "recents") {
    const hasWork = !firstRun;
    const newMenu =
      hasWork && layoutActions ? (
        <NewMenu
          variant="pill"
          tour="first-task"
          onCreateTask={layoutActions.openCreateTask}
          onCreateDoc={layoutActions.openCreateDoc}
          onCreateRoom={layoutActions.openCreateRoom}
          onCreateSkill={layoutActions.openCreateSkill}
          onCreateSkillSet={layoutActions.openCreateSkillSet}
        />
      ) : undefined;
    if (loading && !hasWork) content = <p className="px-6 py-8 text-[13px]">Loading…</p>;
    else if (!hasWork) {
      content = <FirstRunCard hasAgent={agentThere} onCreateTask={layoutActions?.openCreateTask} />;
    } else {
      content = (
        <HomeBoard
          groups={board}
          agents={agents}
          onlineAgents={onlineAgents}
          view={view}
          onViewChange={changeView}
          title={homeGreeting(hour, user?.name ?? session.user?.name)}
          lead={<HomeGreetingLine online={online} />}
          actions={newMenu}
          hasAgent={agentThere}
        />
      );
    }
  } else if ((tab === "work" || tab === "rooms") && filter) {
    const filters = tabFilters(tab)!.list.filter((f) => f !== "whatsapp" || f === filter);
    const list = roomsOfFilter(roomsByKind, filter);
    content = (
      <div className="flex min-h-0 flex-1 flex-col gap-3 px-4 pb-4 sm:px-6">
        <div className="flex flex-wrap items-center gap-2">
          <div role="radiogroup" aria-label="Filter" className="flex gap-1.5">
            {filters.map((f) => (
              <button
                key={f}
                type="button"
                role="radio"
                aria-checked={f === filter}
                onClick={() => chooseFilter(f)}
                className={cx(
                  "h-8 rounded-full px-3 text-[13px] font-medium",
                  f === filter ? "bg-ink text-(--bg-base)" : "bg-surface-2 text-(--text-secondary)",
                )}
              >
                {FILTER_LABELS[f]}{" "}
                <span className="opacity-70">{roomsOfFilter(roomsByKind, f).length}</span>
              </button>
            ))}
          </div>
          {layoutActions && (
            <div className="ml-auto flex gap-2">
              {tab === "work" && (
                <>
                  <button
                    type="button"
                    className={SECONDARY_BUTTON_CLASS}
                    onClick={layoutActions.openCreateDoc}
                  >
                    Doc
                  </button>
                  <button
                    type="button"
                    className={SECONDARY_BUTTON_CLASS}
                    onClick={layoutActions.openCreateTask}
                  >
                    Task
                  </button>
                </>
              )}
              {tab === "rooms" && !phone && (
                <>
                  <button
                    type="button"
                    className={SECONDARY_BUTTON_CLASS}
                    onClick={() => navigate(PEOPLE_PATH)}
                  >
                    Invite
                  </button>
                  <button
                    type="button"
                    className={SECONDARY_BUTTON_CLASS}
                    onClick={layoutActions.openCreateRoom}
                  >
                    Channel
                  </button>
                </>
              )}
            </div>
          )}
        </div>
        {list.length === 0 ? (
          <EmptyState
            size="lg"
            icon={TAB_ICONS[tab]}
            title={EMPTY[filter].title}
            description={EMPTY[filter].hint}
          />
        ) : (
          <HomeRoomList rooms={list} ctx={ctx} />
        )}
        {tab === "rooms" && phone && layoutActions && (
          <NewChat onChannel={layoutActions.openCreateRoom} />
        )}
      </div>
    );
  } else if (tab === "skills") {
    content = (
      <Suspense fallback={null}>
        <SkillsLibrary onDelete={deleteSkillRoom} />
      </Suspense>
    );
  } else {
    content = (
      <PeopleTab setError={setError} busy={busy} setBusy={setBusy} tokenActions={tokenActions} />
    );
  }

  return (
    <section
      ref={pull.containerRef}
      data-page="Home"
      data-home-tab={tab}
      className={cx(
        "flex min-h-[calc(60*var(--vh))] flex-col lg:h-full lg:overflow-y-auto",
        teamsPhoneNav && phone && "pb-16",
      )}
    >
      {phone && (pull.pullDistance > 0 || pull.isRefreshing) && (
        <div
          className="flex items-center justify-center gap-2 overflow-hidden text-[12px] text-(--text-tertiary)"
          style={{ height: pull.isRefreshing ? 40 : pull.pullDistance }}
        >
          <span
            style={{
              transform: `rotate(${Math.min((pull.pullDistance / pull.threshold) * 180, 180)}deg)`,
            }}
          >
            <Icon name="refresh" size={16} />
          </span>
          {pull.isRefreshing
            ? "Refreshing..."
            : pull.pullDistance >= pull.threshold
              ? "Release to refresh"
              : "Pull to refresh"}
        </div>
      )}
      {!phone && (
        <nav aria-label="Home tabs" className="flex gap-1 px-4 pt-4 sm:px-6">
          {(["recents", "work", "rooms"] as const).map((t) => (
            <button
              key={t}
              type="button"
              aria-current={t === tab ? "page" : undefined}
              onClick={() => chooseTab(t)}
              className={cx(
                "inline-flex h-8 items-center gap-1.5 rounded-lg px-2.5 text-[13px] font-medium",
                t === tab
                  ? "bg-(--bg-active) text-ink"
                  : "text-(--text-secondary) hover:bg-(--bg-hover)",
              )}
            >
              <Icon name={TAB_ICONS[t]} size={14} />
              {t === "recents" ? "Home" : t === "work" ? "Work" : "Conversations"}
            </button>
          ))}
        </nav>
      )}
      {heading && (
        <header className="px-4 pt-4 pb-3 sm:px-6">
          <h1 className="text-xl font-semibold text-ink">
            {phone && heading.phone ? heading.phone : heading.title}
          </h1>
          <p className="text-[13px] text-(--text-tertiary)">{heading.lede}</p>
        </header>
      )}
      {error && (
        <div
          role="alert"
          data-home-error=""
          className="mx-4 mb-3 rounded-lg bg-bad-wash px-3 py-2 text-[13px] text-bad sm:mx-6"
        >
          {error}
        </div>
      )}
      {tokenActions.regeneratedToken && (
        <div className="mx-4 mb-3 sm:mx-6">
          <BotTokenCard
            tone="violet"
            title={`New token for ${tokenActions.regeneratedToken.name}`}
            subtitle="The old token no longer works. Copy the new one now."
            token={tokenActions.regeneratedToken.token}
            onDismiss={tokenActions.dismissRegeneratedToken}
          />
        </div>
      )}
      {content}
      {teamsPhoneNav && phone && (
        <TeamsPhoneTabs
          current={tab === "recents" ? "home" : tab === "rooms" ? "chats" : null}
          chats={chatsBadge}
        />
      )}
      <AgentTokenDialogs actions={tokenActions} busy={busy} />
      {target && (
        <ConfirmDialog
          title={`Delete ${target.task ? "task" : "channel"} "${target.name}"?`}
          description={`This will permanently delete this ${target.task ? "task" : "channel"} and all its messages. This action cannot be undone.`}
          confirmLabel="Delete"
          busyLabel="Deleting..."
          busy={deleting}
          danger
          cancelDisabled={deleting}
          onCancel={() => setTarget(null)}
          onConfirm={() => void confirmDelete()}
        />
      )}
      {spaceOpen && org && (
        <Suspense fallback={null}>
          <SpaceModal org={org} onClose={() => setSpaceOpen(false)} />
        </Suspense>
      )}
      {tourOpen && (
        <GuidedTour
          steps={TOUR_STEPS}
          finalActions={
            layoutActions
              ? [{ label: "Create your first task", run: layoutActions.openCreateTask }]
              : []
          }
          onClose={closeTour}
        />
      )}
    </section>
  );
}

function NewChat({ onChannel }: { onChannel: () => void }) {
  const navigate = useAppNavigate();
  const [open, setOpen] = useState(false);
  return (
    <>
      <button
        type="button"
        aria-label="New chat"
        onClick={() => setOpen(true)}
        className="fixed right-4 bottom-20 z-30 flex size-14 items-center justify-center rounded-full bg-accent-strong text-on-accent shadow-lg"
      >
        <Icon name="plus" size={22} />
      </button>
      {open && (
        <Dialog title="New" onClose={() => setOpen(false)}>
          <div className="flex flex-col gap-2">
            <button
              type="button"
              className={SECONDARY_BUTTON_CLASS}
              onClick={() => {
                setOpen(false);
                onChannel();
              }}
            >
              Channel
            </button>
            <button
              type="button"
              className={SECONDARY_BUTTON_CLASS}
              onClick={() => {
                setOpen(false);
                navigate(PEOPLE_PATH);
              }}
            >
              Invite people
            </button>
          </div>
        </Dialog>
      )}
    </>
  );
}

export default HomePage;
