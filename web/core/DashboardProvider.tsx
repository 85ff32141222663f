// The signed-in data store of one space, for the screens: one DashboardStore
// per mount (the layout keys the provider by the space), wired to the space
// stream, the window focus, the blocks store and the avatar photo store, and
// read through split contexts so that a screen re-renders only for the slice
// it reads.

import {
  createContext,
  useContext,
  useEffect,
  useMemo,
  useState,
  useSyncExternalStore,
  type ReactNode,
} from "react";
import { useAuthState } from "./AuthProvider";
import { applyBadgeCount } from "./appBadge";
import { isAppFocused, onAppFocus } from "./appFocus";
import {
  getBlocksSnapshot,
  isAgentBlocked,
  loadBlocks,
  resetBlocks,
  subscribeBlocks,
  waitForBlocksLoaded,
} from "./blocksStore";
import { getConnectionStatus, subscribeConnectionStatus } from "./connectionStatus";
import { groupRoomsByKind, type Agent } from "./dashboardRules";
import {
  DashboardStore,
  type DashboardEffects,
  type DashboardMandatesSlice,
  type DashboardRoomsSlice,
} from "./dashboardStore";
import { EMPTY_MENTION_DIRECTORY, type MentionDirectory } from "./mentions";
import { showDesktopNotification } from "./notifications";
import { shouldNotify } from "./notificationRules";
import { notifyRoomJoined } from "./roomJoined";
import type { Org, User } from "./sessionKeys";
import { useSSEManager } from "./SSEManagerProvider";
import type { ConnectionState } from "./connectionStatus";
import { tellMemoryListeners } from "./memoryListeners";

const PAGE_EFFECTS: DashboardEffects = {
  shouldNotify,
  showDesktopNotification: (request) => void showDesktopNotification(request),
  isAppFocused,
  applyBadgeCount,
  isAgentBlocked,
  waitForBlocksLoaded,
  notifyRoomJoined,
  setAvatarIndex: (agents) => tellMemoryListeners("agentsChanged", agents),
  forgetAgentPhoto: (space, hash) => tellMemoryListeners("photoDropped", space, hash),
};

export type DashboardRooms = DashboardRoomsSlice;

export interface DashboardAgents {
  user: User | null;
  org: Org | null;
  agents: Agent[];
  currentAgentId: string | null;
  loading: boolean;
  error: string | null;
  sseStatus: ConnectionState;
  sseError: string | null;
  onlineAgents: ReadonlySet<string>;
}

export type DashboardActions = Pick<
  DashboardStore,
  | "refreshAgents"
  | "refreshRooms"
  | "refresh"
  | "setRoomMutedLocal"
  | "createDm"
  | "joinRoom"
  | "markRoomRead"
  | "setActiveRoom"
  | "setActiveThread"
  | "getRoomSnapshot"
  | "loadMandateSummaries"
  | "refreshMandateSummary"
  | "patchAgentLocal"
>;

export type DashboardMandates = DashboardMandatesSlice;

const RoomsContext = createContext<DashboardRooms | null>(null);
const AgentsContext = createContext<DashboardAgents | null>(null);
const ActionsContext = createContext<DashboardActions | null>(null);
const MandatesContext = createContext<DashboardMandates | null>(null);
const MentionContext = createContext<MentionDirectory>(EMPTY_MENTION_DIRECTORY);

export interface DashboardProviderProps {
  /** The session's user and organisation, fixed for the provider's life. */
  user: User | null;
  org: Org | null;
  children: ReactNode;
}

export function DashboardProvider({ user, org, children }: DashboardProviderProps) {
  const { token, space, agentId } = useAuthState();
  const sse = useSSEManager();
  const [initial] = useState(() => ({ user, org }));
  const [store] = useState(
    () =>
      new DashboardStore({
        space,
        me: agentId,
        signedIn: token !== null && space !== null,
        effects: PAGE_EFFECTS,
      }),
  );

  useEffect(() => {
    store.start();
    return () => store.stop();
  }, [store]);

  // Every subscription is renewed when the stream provider remounts.
  const epoch = sse.subscriptionEpoch;
  useEffect(() => {
    const subscriptions = [
      sse.subscribeToAllEntries((event) => store.ingestEntry(event)),
      sse.subscribeToPresence(store.onPresence),
      sse.subscribeToStepsUpdates(store.onStepsUpdate),
      sse.subscribeToWorkUpdates(store.onWorkUpdate),
      sse.subscribeToAgentUpdates(store.patchAgentLocal),
      sse.subscribeToMandateUpdates(store.onMandateUpdate),
    ];
    return () => subscriptions.forEach((s) => s.unsubscribe());
  }, [store, epoch]);

  useEffect(() => {
    let connectedAt = getConnectionStatus().connectedAt;
    if (connectedAt !== null) store.onConnected();
    return subscribeConnectionStatus((status) => {
      if (status.connectedAt !== null && status.connectedAt !== connectedAt) store.onConnected();
      connectedAt = status.connectedAt;
    });
  }, [store]);

  useEffect(() => onAppFocus(store.handleAppFocus), [store]);

  const hasToken = token !== null;
  useEffect(() => {
    if (!hasToken) return;
    void loadBlocks();
    return () => resetBlocks();
  }, [hasToken, agentId]);

  useEffect(() => {
    store.setBlocked(getBlocksSnapshot().ids);
    return subscribeBlocks(() => store.setBlocked(getBlocksSnapshot().ids));
  }, [store]);

  const rooms = useSyncExternalStore(store.subscribe, store.getRooms, store.getRooms);
  const agentsSlice = useSyncExternalStore(store.subscribe, store.getAgents, store.getAgents);
  const mandates = useSyncExternalStore(store.subscribe, store.getMandates, store.getMandates);
  const directory = useSyncExternalStore(
    store.subscribe,
    store.getMentionDirectory,
    store.getMentionDirectory,
  );

  const agents = useMemo<DashboardAgents>(
    () => ({
      user: initial.user,
      org: initial.org,
      agents: agentsSlice.agents,
      currentAgentId: store.me,
      loading: agentsSlice.loading,
      error: agentsSlice.error,
      sseStatus: sse.status,
      sseError: sse.error,
      onlineAgents: agentsSlice.onlineAgents,
    }),
    [initial, agentsSlice, store, sse.status, sse.error],
  );

  const actions = useMemo<DashboardActions>(
    () => ({
      refreshAgents: store.refreshAgents,
      refreshRooms: store.refreshRooms,
      refresh: store.refresh,
      setRoomMutedLocal: store.setRoomMutedLocal,
      createDm: store.createDm,
      joinRoom: store.joinRoom,
      markRoomRead: store.markRoomRead,
      setActiveRoom: store.setActiveRoom,
      setActiveThread: store.setActiveThread,
      getRoomSnapshot: store.getRoomSnapshot,
      loadMandateSummaries: store.loadMandateSummaries,
      refreshMandateSummary: store.refreshMandateSummary,
      patchAgentLocal: store.patchAgentLocal,
    }),
    [store],
  );

  return (
    <ActionsContext.Provider value={actions}>
      <AgentsContext.Provider value={agents}>
        <RoomsContext.Provider value={rooms}>
          <MandatesContext.Provider value={mandates}>
            <MentionContext.Provider value={directory}>{children}</MentionContext.Provider>
          </MandatesContext.Provider>
        </RoomsContext.Provider>
      </AgentsContext.Provider>
    </ActionsContext.Provider>
  );
}

/** The store's rooms before a store is there: no rooms, no schedules. */
export const EMPTY_DASHBOARD_ROOMS: DashboardRooms = Object.freeze({
  rooms: [],
  roomsByKind: groupRoomsByKind([], new Set(), null),
  schedules: null,
  schedulesError: null,
});

/** The store's members before a store is there: none, and a stream that is not connected. */
export const EMPTY_DASHBOARD_AGENTS: DashboardAgents = Object.freeze({
  user: null,
  org: null,
  agents: [],
  currentAgentId: null,
  loading: false,
  error: null,
  sseStatus: "disconnected",
  sseError: null,
  onlineAgents: new Set<string>(),
});

const done = () => Promise.resolve();
const nothing = () => {};

/** The store's actions before a store is there: each does nothing. */
export const EMPTY_DASHBOARD_ACTIONS: DashboardActions = Object.freeze({
  refreshAgents: done,
  refreshRooms: done,
  refresh: done,
  setRoomMutedLocal: nothing,
  createDm: () => Promise.resolve(null),
  joinRoom: () => Promise.resolve(false),
  markRoomRead: nothing,
  setActiveRoom: nothing,
  setActiveThread: nothing,
  getRoomSnapshot: () => undefined,
  loadMandateSummaries: done,
  refreshMandateSummary: done,
  patchAgentLocal: nothing,
});

const NO_MANDATES: DashboardMandates = Object.freeze({
  mandateSummaries: {},
  mandateVersions: {},
  mandatesSupported: true,
});

export interface DashboardValuesProviderProps {
  rooms?: Partial<DashboardRooms>;
  agents?: Partial<DashboardAgents>;
  actions?: Partial<DashboardActions>;
  mandates?: Partial<DashboardMandates>;
  mentions?: MentionDirectory;
  children: ReactNode;
}

/**
 * Fills the store's contexts with fixed values (the rest empty, the actions
 * doing nothing), so that a screen can be mounted over given store data
 * without a space, a stream or a service.
 */
export function DashboardValuesProvider({
  rooms,
  agents,
  actions,
  mandates,
  mentions = EMPTY_MENTION_DIRECTORY,
  children,
}: DashboardValuesProviderProps) {
  return (
    <ActionsContext.Provider value={{ ...EMPTY_DASHBOARD_ACTIONS, ...actions }}>
      <AgentsContext.Provider value={{ ...EMPTY_DASHBOARD_AGENTS, ...agents }}>
        <RoomsContext.Provider value={{ ...EMPTY_DASHBOARD_ROOMS, ...rooms }}>
          <MandatesContext.Provider value={{ ...NO_MANDATES, ...mandates }}>
            <MentionContext.Provider value={mentions}>{children}</MentionContext.Provider>
          </MandatesContext.Provider>
        </RoomsContext.Provider>
      </AgentsContext.Provider>
    </ActionsContext.Provider>
  );
}

function required<T>(value: T | null, name: string): T {
  if (value === null) throw new Error(`${name} must be used within DashboardProvider`);
  return value;
}

export const useDashboardRoomsOptional = (): DashboardRooms | null => useContext(RoomsContext);
export const useDashboardRooms = (): DashboardRooms =>
  required(useContext(RoomsContext), "useDashboardRooms");

export const useDashboardAgentsOptional = (): DashboardAgents | null => useContext(AgentsContext);
export const useDashboardAgents = (): DashboardAgents =>
  required(useContext(AgentsContext), "useDashboardAgents");

export const useDashboardActionsOptional = (): DashboardActions | null =>
  useContext(ActionsContext);
export const useDashboardActions = (): DashboardActions =>
  required(useContext(ActionsContext), "useDashboardActions");

export const useDashboardMandatesOptional = (): DashboardMandates | null =>
  useContext(MandatesContext);
export const useDashboardMandates = (): DashboardMandates =>
  required(useContext(MandatesContext), "useDashboardMandates");

export const useMentionDirectory = (): MentionDirectory => useContext(MentionContext);
