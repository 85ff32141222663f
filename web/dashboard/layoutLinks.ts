// The frame's links to areas that are built beside it: the dashboard data
// store, the notification navigator, the organisation role and the command
// palette. Each stand-in below keeps the frame working on its own and is
// swapped for the real module when that area lands; nothing else in the
// frame knows where those modules live.

import { useMemo } from "react";
import { useAuthState } from "../core/AuthProvider";
import type { Org, User } from "../core/sessionKeys";

/** A member of the space as the frame uses it. */
export interface LayoutAgent {
  agent_id: string;
  name: string;
  agent_type?: string;
  revoked_at?: string | null;
  [field: string]: unknown;
}

/** A room of the room list as the tab strip uses it. */
export interface LayoutRoom {
  room_id: string;
  name?: string | null;
  kind?: { type?: unknown; [field: string]: unknown } | null;
  muted?: boolean;
  unread_count?: number;
  thread_unread_count?: number;
  [field: string]: unknown;
}

export interface LayoutStore {
  user: User | null;
  org: Org | null;
  agents: readonly LayoutAgent[];
  rooms: readonly LayoutRoom[];
  currentAgentId: string | null;
  sseStatus: string;
  sseError: string | null;
  refresh: () => Promise<void>;
  refreshRooms: () => Promise<void>;
}

const NO_AGENTS: readonly LayoutAgent[] = Object.freeze([]);
const NO_ROOMS: readonly LayoutRoom[] = Object.freeze([]);
const done = () => Promise.resolve();

/** Stand-in for the dashboard data store: the session's records and empty lists. */
export function useLayoutStore(): LayoutStore {
  const { user, org, agentId } = useAuthState();
  return useMemo(
    () => ({
      user,
      org,
      agents: NO_AGENTS,
      rooms: NO_ROOMS,
      currentAgentId: agentId,
      sseStatus: "connecting",
      sseError: null,
      refresh: done,
      refreshRooms: done,
    }),
    [user, org, agentId],
  );
}

// The store's room record functions, until the store lands.

export function dmPeer(roomId: string, me: string | null | undefined): string | undefined {
  return roomId.split(".").find((piece) => piece !== "dm" && piece !== me);
}

const ROOM_KINDS = new Set(["task", "skill", "skill_set", "doc", "log", "steps"]);

export function roomKindOf(room: LayoutRoom): string {
  if (room.room_id.startsWith("dm.")) return "dm";
  const type = room.kind?.type;
  return typeof type === "string" && ROOM_KINDS.has(type) ? type : "group";
}

export function roomBadgeCount(room: LayoutRoom): number {
  return room.muted ? 0 : (room.unread_count ?? 0) + (room.thread_unread_count ?? 0);
}

let notificationNavigator: ((path: string) => void) | null = null;

/** Stand-in for the notifications' navigator slot: clicked notifications open paths through it. */
export function setNotificationNavigator(navigate: ((path: string) => void) | null): void {
  notificationNavigator = navigate;
}

export function getNotificationNavigator(): ((path: string) => void) | null {
  return notificationNavigator;
}

/** Stand-in for the organisation role: the session organisation's own. */
export function useOrgRole(): string | null {
  const { org } = useAuthState();
  return typeof org?.role === "string" ? org.role : null;
}

export function isOwnerOrAdmin(role: string | null | undefined): boolean {
  return role === "owner" || role === "admin";
}

export const canManageSpace = isOwnerOrAdmin;

/** Stand-in for the command palette's opener. */
export function useGlobalPalette(): () => void {
  return noPalette;
}

function noPalette(): void {}
