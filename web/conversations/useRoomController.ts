// The room screen's view model: the room and its details, the people in it,
// the timeline with its scrolling and unread marker, sending, typing,
// reactions, quote jumps, threads, the side panels and the message sheet.

import { useCallback, useEffect, useMemo, useRef, useState, useSyncExternalStore } from "react";
import { useLocation, useParams } from "react-router";
import { ApiError } from "../core/apiError";
import { useAuthState } from "../core/AuthProvider";
import {
  useDashboardActionsOptional,
  useDashboardAgentsOptional,
  useDashboardRoomsOptional,
  useMentionDirectory,
} from "../core/DashboardProvider";
import { ConnectionStatus } from "../core/connectionStatus";
import type { Entry } from "../core/entry";
import type { ThreadAnchor } from "../core/threadRecords";
import type { ThreadUpdate } from "../core/streamEvents";
import { logger } from "../core/logger";
import { pathSegment } from "../core/engineJson";
import { getRoomCached, roomMeta } from "../core/roomCalls";
import { dmPeer, effectiveRoomRole, isDm } from "../core/roomRecords";
import { useRoomJoined } from "../core/roomJoined";
import { invalidateRoomDetails } from "../core/ttlCache";
import { useAppNavigate, useTabActive, useTabTitle } from "../dashboard/useAppNavigate";
import { copyToClipboard } from "../dashboard/copyToClipboard";
import { useAndroidCurrentRoom } from "../dashboard/layoutBridges";
import { useOrgRole } from "../dashboard/useOrgRole";
import { useJoinRoom } from "./useJoinRoom";
import { useRoomInvite } from "./useRoomInvite";
import { useRoomActions } from "./useRoomActions";
import { useWorkStart } from "./useWorkStart";
import { roomNoun } from "./roomRules";
import { roomImplicitTarget } from "./implicitTarget";
import { useLatestProxy } from "./useLatestProxy";
import type { Quote, SenderInfo } from "./MessageParts";
import { isRoomMember, mayReact, readRoomMembers, type RoomMember } from "./roomMembers";
import { quoteText } from "./rowRules";
import { unreadDividerAt, visibleEntries } from "./timelineRules";
import { useReactions } from "./useReactions";
import { useReadReceipts } from "./useReadReceipts";
import { useRoomMessages, type IsStale } from "./useRoomMessages";
import { useRoomPanels } from "./useRoomPanels";
import { useRoomScroll } from "./useRoomScroll";
import { useRoomSend } from "./useRoomSend";
import { useOpenThreadWhenLoaded, useRoomThreads, type ActiveThread } from "./useRoomThreads";
import { useSendMessage } from "./useSendMessage";
import { useTyping } from "./useTyping";
import { useUnreadJump } from "./useUnreadJump";
import { useUnreadMarker } from "./useUnreadMarker";

const TAG = "room";
const COPIED_MS = 2000;

/** What the details panel asks the room to do; the methods call the latest handlers. */
export interface RoomDetailsActions {
  close: () => void;
  openSteps: () => void;
  copyRoomId: () => void;
  updateTaskStatus: (status: string) => void;
  changeAssignee: (agentId: string) => void;
  changeRole: (agentId: string, role: string) => void;
  kickMember: (agentId: string, name: string) => void;
  invite: () => void;
  editRoom: () => void;
  archiveRoom: () => void;
  deleteRoom: () => void;
  join: () => void;
}

interface RouterInputs {
  targetMessageIndex?: unknown;
  openThread?: unknown;
  openDetails?: unknown;
  openSteps?: unknown;
  draft?: unknown;
}

const noop = () => {};

export type { ActiveThread };

/** What the room's thread hook gives the controller. */
export interface RoomThreadsSource {
  threadsMap: ReadonlyMap<number, ThreadAnchor>;
  activeThread: ActiveThread | null;
  setActiveThread: (thread: ActiveThread | null) => void;
  creatingThreadForIndex: number | null;
  threadError: string | null;
  resetThreads: () => void;
  fetchThreads: (isStale: IsStale, from?: number, to?: number) => unknown;
  onThreadUpdate: (event: ThreadUpdate) => void;
  handleReplyInThread: (anchorIndex: number, anchor: Entry) => void;
  openThread: (threadRoomId: string) => void;
}

const NO_THREADS: RoomThreadsSource = {
  threadsMap: new Map(),
  activeThread: null,
  setActiveThread: noop,
  creatingThreadForIndex: null,
  threadError: null,
  resetThreads: noop,
  fetchThreads: noop,
  onThreadUpdate: noop,
  handleReplyInThread: noop,
  openThread: noop,
};

export interface RoomControllerOptions {
  /** Side panels cover the room (phones and windows under 1024 px). */
  overlayPanels?: boolean;
}

export function useRoomController({ overlayPanels = false }: RoomControllerOptions = {}) {
  const { room = "" } = useParams();
  const location = useLocation();
  const navigate = useAppNavigate();
  const { space, agentId, token } = useAuthState();
  const orgRole = useOrgRole();
  const me = agentId ?? "";
  const roomsSlice = useDashboardRoomsOptional();
  const agentsSlice = useDashboardAgentsOptional();
  const actions = useDashboardActionsOptional();
  const handles = useMentionDirectory();
  const agents = useMemo(() => agentsSlice?.agents ?? [], [agentsSlice?.agents]);
  const listEntry = roomsSlice?.rooms.find((r) => r.room_id === room);

  // Router state is read once and cleared, so going back does not repeat it.
  const state = (location.state ?? null) as RouterInputs | null;
  // The message to jump to belongs to the room it was asked for in.
  const [targetFor, setTargetFor] = useState<{ room: string; index: number } | null>(() =>
    typeof state?.targetMessageIndex === "number"
      ? { room, index: state.targetMessageIndex }
      : null,
  );
  const target = targetFor?.room === room ? targetFor.index : null;
  const setTarget = useCallback((index: number) => setTargetFor({ room, index }), [room]);
  const [draftFor, setDraftFor] = useState<{ room: string; text: string } | null>(() =>
    typeof state?.draft === "string" ? { room, text: state.draft } : null,
  );
  const initialDraft = draftFor?.room === room ? draftFor.text : undefined;
  useEffect(() => {
    if (!state) return;
    if (typeof state.targetMessageIndex === "number") setTarget(state.targetMessageIndex);
    if (typeof state.draft === "string") setDraftFor({ room, text: state.draft });
    if (
      state.targetMessageIndex !== undefined ||
      state.openThread !== undefined ||
      state.draft !== undefined ||
      state.openDetails !== undefined ||
      state.openSteps !== undefined
    )
      navigate(`${location.pathname}${location.search}`, { replace: true, state: null });
  }, [state, room, location.pathname, location.search, navigate, setTarget]);

  // Per-room state.
  const [details, setDetails] = useState<{
    room: string;
    meta: Record<string, unknown>;
    raw: unknown;
    name: string | null;
    kind: Record<string, unknown> | null;
  } | null>(null);
  const [memberList, setMemberList] = useState<{ room: string; list: RoomMember[] } | null>(null);
  const [missingKey, setMissingKey] = useState<string | null>(null);
  const [isMemberState, setIsMember] = useState<{ room: string; value: boolean } | null>(null);
  const [reloadKey, setReloadKey] = useState(0);
  const roomRef = useRef(room);
  roomRef.current = room;
  useEffect(() => setDetails(null), [room]);

  const fetchDetails = useCallback(
    async (isStale: IsStale, quiet: readonly number[] = [404]) => {
      if (!space || !room) return;
      try {
        const answer = await getRoomCached(space, room, { silentOn: quiet });
        if (isStale()) return;
        setMissingKey(null);
        const meta = (roomMeta(answer) ?? {}) as Record<string, unknown>;
        setMemberList({ room, list: readRoomMembers(answer) });
        setIsMember({ room, value: isRoomMember(answer, me) });
        const rawKind = (answer as { kind?: unknown } | null)?.kind;
        const kindRec =
          rawKind && typeof rawKind === "object" ? (rawKind as Record<string, unknown>) : null;
        if (kindRec?.type === "doc") {
          navigate(`/dashboard/documents/${pathSegment(room)}`, { replace: true });
          return;
        }
        const name = (answer as { name?: unknown } | null)?.name;
        setDetails({
          room,
          meta,
          raw: answer,
          name: typeof name === "string" ? name : null,
          kind: kindRec,
        });
      } catch (error) {
        if (isStale()) return;
        if (error instanceof ApiError && error.status === 404) setMissingKey(`${space}/${room}`);
        else logger.warn(TAG, "Failed to fetch room details:", error);
      }
    },
    [space, room, me, navigate],
  );

  const onRefused = useCallback(() => {
    if (isMemberState?.room === room && isMemberState.value === false) return;
    invalidateRoomDetails(room);
    const r = room;
    void fetchDetails(() => roomRef.current !== r, [403, 404]);
  }, [room, isMemberState, fetchDetails]);

  useRoomJoined(room, () => {
    setIsMember({ room, value: true });
    setReloadKey((k) => k + 1);
  });

  // The unread count is taken from the room list before the offset moves.
  const unreadAtEntry = useRef<{ room: string; count: number } | null>(null);
  if (unreadAtEntry.current?.room !== room)
    unreadAtEntry.current = { room, count: listEntry?.unread_count ?? 0 };

  // The loader reaches the thread hook through this ref, so the hook can be
  // made after the loader (it reads the loader's messages).
  const threadCalls = useRef<RoomThreadsSource>(NO_THREADS);

  const typing = useTyping(room);
  const timeline = useRoomMessages({
    space,
    room,
    targetMessageIndex: target,
    setTypingAgents: typing.setTypingAgents,
    resetThreads: () => threadCalls.current.resetThreads(),
    fetchThreads: (isStale, from, to) => threadCalls.current.fetchThreads(isStale, from, to),
    onThreadUpdate: (event) => threadCalls.current.onThreadUpdate(event),
    onRoomEnter: fetchDetails,
    reloadKey,
    onRefused,
    hasUnreadAtEntry: (r) =>
      (roomsSlice?.rooms.find((x) => x.room_id === r)?.unread_count ?? 0) > 0,
  });

  // Threads of this room: the anchors that have one, the open thread,
  // creating and opening.
  const roomThreads: RoomThreadsSource = useRoomThreads({
    space,
    room,
    messagesRef: timeline.messagesRef,
  });
  threadCalls.current = roomThreads;

  // The room counts as open (read, no notifications) while its tab is in front.
  const tabActive = useTabActive();
  useEffect(() => {
    if (!actions || !room || !tabActive) return;
    actions.setActiveRoom(room);
    return () => actions.setActiveRoom(null);
  }, [actions, room, tabActive]);
  useAndroidCurrentRoom(tabActive && room ? room : null);

  // The stream's state, and the header's notice line: the stream's trouble
  // first, else the last failure of a role change, removal or invitation.
  const stream = useSyncExternalStore(
    ConnectionStatus.subscribe,
    ConnectionStatus.getSnapshot,
    ConnectionStatus.getSnapshot,
  );
  const [notice, setNotice] = useState<string | null>(null);
  useEffect(() => setNotice(null), [stream.status]);
  const connectionError = stream.status === "error" ? "Connection lost. Retrying…" : notice;

  const members: RoomMember[] = useMemo(
    () => (memberList?.room === room ? memberList.list : []),
    [memberList, room],
  );
  const setMembers = useCallback(
    (update: (list: RoomMember[]) => RoomMember[]) =>
      setMemberList((now) => (now?.room === room ? { room, list: update(now.list) } : now)),
    [room],
  );
  const isMember = isMemberState?.room === room ? isMemberState.value : true;
  const shown = details?.room === room ? details : null;
  const meta = shown?.meta ?? null;
  const kind = (shown?.kind ?? listEntry?.kind ?? null) as Record<string, unknown> | null;
  const status = (shown?.raw as { status?: unknown } | null)?.status;
  const patchShown = useCallback(
    (change: { name?: string; kind?: Record<string, unknown> }) =>
      setDetails((now) =>
        now?.room === room
          ? { ...now, name: change.name ?? now.name, kind: change.kind ?? now.kind }
          : now,
      ),
    [room],
  );

  const agentById = useMemo(() => new Map(agents.map((a) => [a.agent_id, a])), [agents]);
  const getAgentInfo = useCallback(
    (id: string): SenderInfo => {
      const a = agentById.get(id);
      return a ? { name: a.name, agent_type: a.agent_type } : { name: id };
    },
    [agentById],
  );
  const getDisplayName = useCallback((id: string) => getAgentInfo(id).name, [getAgentInfo]);

  const dm = isDm(room);
  const peer = dm ? dmPeer(room, me) : undefined;
  const roomName =
    (peer ? getDisplayName(peer) : undefined) ??
    shown?.name ??
    (typeof meta?.name === "string" ? meta.name : undefined) ??
    listEntry?.name ??
    room;
  useTabTitle(roomName, dm ? "dm" : typeof kind?.type === "string" ? kind.type : "channel");

  const visible = useMemo(() => visibleEntries(timeline.messages), [timeline.messages]);
  const chat = useMemo(() => visible.filter((e) => e.payload?.type !== "system"), [visible]);
  const readThrough = useReadReceipts(room || null, me || null);

  const scroll = useRoomScroll({
    room,
    visibleMessages: visible,
    loading: timeline.loading,
    highlightedMessageIndex: timeline.highlightedMessageIndex,
    loadOlderMessages: timeline.loadOlderMessages,
    scrollAnchor: timeline.scrollAnchor,
    stickToBottomRef: timeline.stickToBottomRef,
    initialScrollDone: timeline.initialScrollDone,
    loadingOlderRef: timeline.loadingOlderRef,
    hasMoreRef: timeline.hasMoreRef,
  });

  const marker = useUnreadMarker({
    room,
    loading: timeline.loading,
    messages: timeline.messages,
    unreadCountAtEntry: unreadAtEntry.current.count,
    aroundTarget: target !== null,
    me,
  });
  const dividerAt = unreadDividerAt(visible, marker.firstUnread);
  const jumpState = useUnreadJump({
    room,
    scrollContainer: scroll.scrollContainer,
    firstUnread: marker.firstUnread,
    offsetOf: () =>
      dividerAt === -1 ? null : (scroll.virtualizer.getMeasurement(dividerAt)?.start ?? null),
    ready: !timeline.loading && visible.length > 0,
  });
  const jump = useCallback(() => {
    jumpState.dismiss();
    timeline.stickToBottomRef.current = false;
    if (dividerAt !== -1) scroll.virtualizer.scrollToIndex(dividerAt, { align: "start" });
    else if (marker.firstUnread !== null) setTarget(marker.firstUnread);
  }, [
    jumpState,
    timeline.stickToBottomRef,
    dividerAt,
    scroll.virtualizer,
    marker.firstUnread,
    setTarget,
  ]);

  const send = useSendMessage({
    space,
    room,
    agentId,
    setMessages: timeline.setMessages,
    messagesRef: timeline.messagesRef,
    pendingMessageTimeouts: timeline.pendingMessageTimeouts,
    activeRoomRef: timeline.activeRoomRef,
  });
  const implicitTarget = dm ? null : roomImplicitTarget(room, timeline.messages, me, getAgentInfo);
  const roomSend = useRoomSend({
    space,
    room,
    kind,
    mentionDirectory: handles,
    implicitTarget,
    send,
    clearTyping: typing.clear,
    stickToBottomRef: timeline.stickToBottomRef,
    scrollToEnd: scroll.scrollToEnd,
  });

  const canReact = mayReact(members, me, isMember);
  const react = useReactions({ space, room, me, canReact, setMessages: timeline.setMessages });

  const byIndex = useMemo(
    () => new Map(timeline.messages.map((e) => [e.global_index, e])),
    [timeline.messages],
  );
  const nameFor = useCallback(
    (entry: Entry) => (entry.sender === me ? "You" : getDisplayName(entry.sender)),
    [me, getDisplayName],
  );
  const reply: Quote | null = roomSend.replyTarget
    ? {
        index: roomSend.replyTarget.global_index,
        name: nameFor(roomSend.replyTarget),
        text: quoteText(roomSend.replyTarget),
        loaded: true,
      }
    : null;

  // Opening a quote loads the window around it and highlights it.
  const openQuote = useCallback(
    (index: number) => {
      navigate(`${location.pathname}${location.search}`, { state: { targetMessageIndex: index } });
    },
    [navigate, location.pathname, location.search],
  );

  const [sheetMessage, setSheetMessage] = useState<Entry | null>(null);
  useEffect(() => setSheetMessage(null), [room]);

  const panelsState = useRoomPanels({
    room,
    overlay: overlayPanels,
    tabActive,
    threadOpen: roomThreads.activeThread !== null,
    closeThread: () => roomThreads.setActiveThread(null),
    navigate,
  });
  const { setSteps, setInfo } = panelsState;

  // Router state: "openDetails" and "openSteps" open their panel once.
  const openedFrom = useRef<unknown>(null);
  useEffect(() => {
    if (!state || openedFrom.current === state) return;
    openedFrom.current = state;
    if (state.openDetails === true) setInfo(true);
    if (state.openSteps === true) setSteps(room);
    else if (typeof state.openSteps === "string" && state.openSteps !== "")
      setSteps(state.openSteps);
  }, [state, room, setInfo, setSteps]);

  // Router state: "openThread" opens that thread once its anchor is in the map and loaded.
  const [threadWanted, setThreadWanted] = useState<{ room: string; id: string } | null>(() =>
    typeof state?.openThread === "string" ? { room, id: state.openThread } : null,
  );
  useEffect(() => {
    if (typeof state?.openThread === "string") setThreadWanted({ room, id: state.openThread });
  }, [state, room]);
  const threadOpened = useCallback(() => {
    setSteps(null);
    setThreadWanted(null);
  }, [setSteps]);
  useOpenThreadWhenLoaded(
    roomThreads,
    room,
    timeline.messages,
    threadWanted?.room === room ? threadWanted.id : null,
    threadOpened,
  );

  // Opening or creating a thread closes the steps panel.
  const threads = {
    map: roomThreads.threadsMap,
    active: roomThreads.activeThread,
    setActive: roomThreads.setActiveThread,
    creatingForIndex: roomThreads.creatingThreadForIndex,
    replyIn: (anchorIndex: number, anchor: Entry) => {
      setSteps(null);
      roomThreads.handleReplyInThread(anchorIndex, anchor);
    },
    open: (threadRoomId: string) => {
      setSteps(null);
      roomThreads.openThread(threadRoomId);
    },
  };

  const [copiedId, setCopiedId] = useState(false);
  const copiedTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  useEffect(() => () => clearTimeout(copiedTimer.current ?? undefined), []);
  const copyRoomId = useCallback(() => {
    void copyToClipboard(room).then((ok) => {
      if (!ok) return;
      setCopiedId(true);
      clearTimeout(copiedTimer.current ?? undefined);
      copiedTimer.current = setTimeout(() => setCopiedId(false), COPIED_MS);
    });
  }, [room]);
  const type = typeof kind?.type === "string" ? kind.type : null;
  const noun = roomNoun(type);
  const myRoomRole = members.find((m) => m.agent_id === me)?.role ?? null;
  const myRole = effectiveRoomRole(myRoomRole, orgRole, room);

  const joiner = useJoinRoom(room, type);

  const roomActions = useRoomActions({
    space,
    room,
    token,
    status,
    kind,
    patchShown,
    members,
    setMembers,
    showNotice: setNotice,
    refreshRooms: () => actions?.refreshRooms(),
    leaveToDashboard: () => navigate("/dashboard"),
  });

  const invite = useRoomInvite({
    roomId: room || null,
    onSuccess: (sent) =>
      setMembers((list) => [
        ...list,
        ...sent.filter((i) => !list.some((m) => m.agent_id === i.agent_id)),
      ]),
    onError: (error) => setNotice(error.message || "Failed to invite members"),
  });

  const workStart = useWorkStart({
    space,
    room,
    kind: listEntry?.kind?.type === "steps" ? listEntry.kind : (shown?.kind ?? null),
    me,
    orgRole,
    refreshRooms: () => actions?.refreshRooms(),
  });

  const detailsActions = useLatestProxy<RoomDetailsActions>({
    close: () => setInfo(false),
    openSteps: () => panelsState.openSteps(),
    copyRoomId,
    updateTaskStatus: (value) => void roomActions.updateTaskStatus(value),
    changeAssignee: (agentId) => void roomActions.changeAssignee(agentId),
    changeRole: (agentId, role) => void roomActions.changeRole(agentId, role),
    kickMember: (agentId, name) => roomActions.dialogs.kick.ask({ agentId, name }),
    invite: () => invite.setShowInviteModal(true),
    editRoom: roomActions.dialogs.edit.show,
    archiveRoom: roomActions.dialogs.archive.show,
    deleteRoom: roomActions.dialogs.remove.show,
    join: joiner.join,
  });

  const implicitName = implicitTarget ? getDisplayName(implicitTarget) : null;
  const others = typing.typingAgents.filter((a) => a !== me);

  return {
    identity: {
      room,
      space,
      agentId: me,
      orgRole,
      myRole,
      handles,
      roomName,
      missing: missingKey === `${space}/${room}`,
      meta,
      kind,
      detailsName: shown?.name ?? null,
      members,
      agents,
      onlineAgents: agentsSlice?.onlineAgents ?? new Set<string>(),
      dm,
    },
    connection: {
      connected: stream.status === "connected",
      error: connectionError,
      threadError: roomThreads.threadError,
    },
    people: { getAgentInfo, getDisplayName },
    membership: {
      isMember,
      joining: joiner.joining,
      joinError: joiner.error,
      join: joiner.join,
      kind: type,
      noun,
      status,
    },
    messages: {
      visible,
      chat,
      loading: timeline.loading,
      loadingOlder: timeline.loadingOlder,
      highlightedIndex: timeline.highlightedMessageIndex,
      readThrough: readThrough ?? null,
      byIndex,
      olderExist: timeline.hasMoreRef.current,
    },
    scroll,
    unread: {
      count: marker.count,
      dividerAt,
      jumpShown: jumpState.show,
      dismissJump: jumpState.dismiss,
      jump,
    },
    compose: {
      send: roomSend.sendRoomMessage,
      onInputChange: typing.handleInputChange,
      implicitTarget: implicitName,
      initialDraft,
      reply,
      setReply: roomSend.setReplyTarget,
      cancelReply: () => roomSend.setReplyTarget(null),
      autoMention: {
        on: roomSend.autoMention,
        set: roomSend.setAutoMention,
        owner: roomSend.taskOwner,
      },
    },
    typing: { all: typing.typingAgents, others },
    react,
    openQuote,
    attachmentRoom: { space: space ?? null, room },
    threads,
    panels: { ...panelsState, details: detailsActions, copiedId },
    sheet: { message: sheetMessage, open: setSheetMessage },
    invite,
    dialogs: roomActions.dialogs,
    work: workStart,
  };
}

export type RoomController = ReturnType<typeof useRoomController>;
