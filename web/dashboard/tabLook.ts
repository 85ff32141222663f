// What the tab strip shows for a tab: its label, its kind (which picks the
// icon), the direct-message peer for the avatar and its unread count.

import {
  dmPeer,
  roomBadgeCount,
  roomKindOf,
  type LayoutAgent,
  type LayoutRoom,
} from "./layoutLinks";
import { pathnameOf } from "./tabRules";

export interface TabLook {
  label: string;
  kind: string;
  /** The peer of a direct message, for its avatar. */
  peer?: string;
  count: number;
}

export interface TabLookSource {
  path: string;
  title?: string;
  kind?: string;
  titleAt?: string;
}

export interface TabLookData {
  room: (id: string) => LayoutRoom | undefined;
  agent: (id: string) => LayoutAgent | undefined;
  me: string | null;
}

const ROOM_PAGES: [prefix: string, fallback: string][] = [
  ["/dashboard/rooms/", "Room"],
  ["/dashboard/documents/", "Doc"],
  ["/dashboard/skills/", "Skill"],
  ["/dashboard/skill-sets/", "Skill set"],
];

const STORED_KINDS = new Set(["task", "doc", "skill", "skill_set", "steps", "group", "dm"]);

const HOME_TABS: Record<string, string> = {
  work: "Work",
  rooms: "Conversations",
  skills: "Skills",
  people: "People",
};

const FIXED: Record<string, string> = {
  "/dashboard": "Home",
  "/dashboard/agents": "Agents",
  "/dashboard/usage": "Usage",
  "/dashboard/connections": "Connections",
  "/dashboard/logs": "Logs",
  "/dashboard/inbox": "Inbox",
  "/dashboard/works": "Works",
  "/dashboard/marketplace": "Marketplace",
  "/dashboard/documents": "Docs",
};

function decoded(text: string): string {
  try {
    return decodeURIComponent(text);
  } catch {
    return text;
  }
}

const page = (label: string): TabLook => ({ label, kind: "page", count: 0 });

export function tabLook(tab: TabLookSource, data: TabLookData): TabLook {
  const pathname = pathnameOf(tab.path);
  for (const [prefix, fallback] of ROOM_PAGES) {
    if (!pathname.startsWith(prefix)) continue;
    const id = decoded(pathname.slice(prefix.length));
    const room = data.room(id);
    if (!room) {
      const label = tab.title && tab.titleAt === pathname ? tab.title : fallback;
      const kind = tab.kind && STORED_KINDS.has(tab.kind) ? tab.kind : "page";
      return { label, kind, count: 0 };
    }
    const kind = roomKindOf(room);
    if (kind === "dm") {
      const peer = dmPeer(room.room_id, data.me);
      const label = (peer && data.agent(peer)?.name) || room.name || "Direct message";
      return { label, kind: "dm", peer, count: roomBadgeCount(room) };
    }
    return {
      label: room.name || fallback,
      kind: kind === "log" ? "page" : kind,
      count: room.muted ? 0 : (room.unread_count ?? 0),
    };
  }
  if (pathname.startsWith("/dashboard/marketplace/")) return page("Marketplace");
  if (pathname.startsWith("/dashboard/connections/")) return page("Connections");
  if (pathname === "/dashboard") {
    const tabName = new URLSearchParams(tab.path.slice(pathname.length)).get("tab");
    if (tabName !== null && HOME_TABS[tabName]) return page(HOME_TABS[tabName]);
  }
  return page(FIXED[pathname] ?? "Page");
}
