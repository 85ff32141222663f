// The signed-in surroundings of the conversation hooks in tests against the
// local service: the session, the space's stream and a router, with a hook
// that wires the loader, the send, typing and offsets the way the room
// screen does.

import { act, renderHook, waitFor } from "@testing-library/react";
import type { ReactNode } from "react";
import { MemoryRouter, useLocation } from "react-router";
import { expect, vi, type Mock } from "vitest";
import type { ServiceControl } from "../../../tests/service/controlClient";
import { ToastProvider } from "../../ui/ToastProvider";
import { AuthProvider, useAuthState } from "../../core/AuthProvider";
import { setClientEnvironment } from "../../core/clientEnvironment";
import { ConnectionStatus } from "../../core/connectionStatus";
import type { Entry } from "../../core/entry";
import { mentionDirectoryOf } from "../../core/mentions";
import { KEYS } from "../../core/sessionKeys";
import { SSEManagerProvider } from "../../core/SSEManagerProvider";
import { useRoomMessages, type RoomMessagesOptions } from "../useRoomMessages";
import { useRoomSend } from "../useRoomSend";
import { useSendMessage } from "../useSendMessage";
import { useTyping } from "../useTyping";

/** Stores a signed-in session of a demo member as the session store restores it. */
export async function storeSession(control: ServiceControl, email = "alice@northwind.test") {
  const res = await fetch(`${control.origins.app}/api/auth/login`, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({ email, password: "ovela-demo" }),
  });
  const body = await res.json();
  setClientEnvironment({ isDesktop: () => true });
  localStorage.setItem(KEYS.token, body.membership.ovela_token);
  localStorage.setItem(KEYS.refreshToken, body.membership.ovela_refresh_token);
  localStorage.setItem(KEYS.space, body.org.space_id);
  localStorage.setItem(KEYS.agentId, body.membership.ovela_agent_id);
  localStorage.setItem(KEYS.sessionToken, body.sessionToken);
  localStorage.setItem(KEYS.user, JSON.stringify(body.user));
  localStorage.setItem(KEYS.org, JSON.stringify(body.org));
  localStorage.setItem(KEYS.orgs, JSON.stringify(body.orgs));
  await control.clearRequests();
  return { agentId: body.membership.ovela_agent_id as string, token: body.membership.ovela_token };
}

export function SignedIn({
  children,
  path = "/dashboard/rooms/x",
}: {
  children: ReactNode;
  path?: string;
}) {
  return (
    <MemoryRouter initialEntries={[{ pathname: path, state: { targetMessageIndex: 1 } }]}>
      <ToastProvider>
        <AuthProvider>
          <SSEManagerProvider>{children}</SSEManagerProvider>
        </AuthProvider>
      </ToastProvider>
    </MemoryRouter>
  );
}

export interface RoomProps {
  room: string | null;
  /** The room's kind, for the room send's task rule. */
  kind?: Record<string, unknown> | null;
  implicitTarget?: string | null;
  target?: number | null;
  reloadKey?: number;
  unread?: boolean;
}

export interface RoomSpies {
  resetThreads: Mock<RoomMessagesOptions["resetThreads"]>;
  fetchThreads: Mock<RoomMessagesOptions["fetchThreads"]>;
  onThreadUpdate: Mock<RoomMessagesOptions["onThreadUpdate"]>;
  onRoomEnter: Mock<RoomMessagesOptions["onRoomEnter"]>;
  onRefused: Mock<() => void>;
}

const DIRECTORY = mentionDirectoryOf([
  { agent_id: "nw-alice", username: "alice" },
  { agent_id: "nw-atlas", username: "atlas" },
]);

/** The room screen's wiring of the hooks, without the view. */
function useRoom(props: RoomProps, spies: RoomSpies) {
  const { space, agentId } = useAuthState();
  const typing = useTyping(props.room);
  const options: RoomMessagesOptions = {
    space,
    room: props.room,
    targetMessageIndex: props.target ?? null,
    setTypingAgents: typing.setTypingAgents,
    resetThreads: spies.resetThreads,
    fetchThreads: spies.fetchThreads,
    onThreadUpdate: spies.onThreadUpdate,
    onRoomEnter: spies.onRoomEnter,
    reloadKey: props.reloadKey ?? 0,
    onRefused: spies.onRefused,
    hasUnreadAtEntry: () => props.unread ?? false,
  };
  const timeline = useRoomMessages(options);
  const send = useSendMessage({
    space,
    room: props.room,
    agentId,
    setMessages: timeline.setMessages,
    messagesRef: timeline.messagesRef,
    pendingMessageTimeouts: timeline.pendingMessageTimeouts,
    activeRoomRef: timeline.activeRoomRef,
  });
  const roomSend = useRoomSend({
    space,
    room: props.room,
    kind: props.kind ?? null,
    mentionDirectory: DIRECTORY,
    implicitTarget: props.implicitTarget ?? null,
    send,
    clearTyping: typing.clear,
    stickToBottomRef: timeline.stickToBottomRef,
  });
  const location = useLocation();
  return { ...timeline, typing, send, roomSend, routerState: location.state as unknown };
}

/** Mounts the signed-in tree with no room, waits for the stream, then returns the hook. */
export async function mountRoom(control: ServiceControl, initial: RoomProps = { room: null }) {
  const spies: RoomSpies = {
    resetThreads: vi.fn(),
    fetchThreads: vi.fn(),
    onThreadUpdate: vi.fn(),
    onRoomEnter: vi.fn(),
    onRefused: vi.fn(),
  };
  const view = renderHook((props: RoomProps) => useRoom(props, spies), {
    initialProps: { room: null } as RoomProps,
    wrapper: SignedIn,
  });
  await control.waitForStreams(1, { space: "northwind" });
  await waitFor(() => expect(ConnectionStatus.getSnapshot().connectedAt).not.toBeNull());
  if (initial.room !== null) view.rerender(initial);
  return { ...view, spies };
}

export const indexes = (list: readonly Entry[]) => list.map((e) => e.global_index);

export const textOf = (entry: Entry | undefined) =>
  entry?.payload.parts?.map((p) => (p.kind === "text" ? p.text : `[${p.kind}]`)).join("");

/** Lets pending promises and React updates settle. */
export const settle = () => act(() => new Promise((done) => setTimeout(done, 50)));
