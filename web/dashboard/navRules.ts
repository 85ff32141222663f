// The navigation frame's rules: the two editions, the navigation entries,
// which entry a location belongs to, the home page's query vocabulary, and
// the unread counts the sidebar and the phone tab bar show. Pure functions
// only; the frame, the home page, the connections page and the Menu page
// share them.

import type { RoomListEntry } from "../core/dashboardRules";
import { isWhatsAppRoom, roomBadgeCount, roomKindOf } from "../core/roomRecords";
import { docsAwaitingMyReview, unreadDocDiscussions } from "../home/inboxRules";

export type NavItemId =
  "inbox" | "cs-agent" | "team" | "settings" | "works" | "docs" | "skills" | "marketplace";

/** An icon name of the navigation entries (see `navIcon`). */
export type NavIconName =
  "inbox" | "agent" | "channel" | "settings" | "task" | "doc" | "skill" | "store";

export interface NavItem {
  id: NavItemId;
  label: string;
  to: string;
  icon: NavIconName;
}

export const NAV_ITEMS: Readonly<Record<NavItemId, NavItem>> = Object.freeze({
  inbox: { id: "inbox", label: "Inbox", to: "/dashboard/customers", icon: "inbox" },
  "cs-agent": { id: "cs-agent", label: "CS Agent", to: "/dashboard/agents", icon: "agent" },
  team: { id: "team", label: "Team", to: "/dashboard?tab=rooms", icon: "channel" },
  settings: { id: "settings", label: "Settings", to: "/dashboard/connections", icon: "settings" },
  works: { id: "works", label: "Works", to: "/dashboard/works", icon: "task" },
  docs: { id: "docs", label: "Docs", to: "/dashboard/documents", icon: "doc" },
  skills: { id: "skills", label: "Skills", to: "/dashboard?tab=skills", icon: "skill" },
  marketplace: {
    id: "marketplace",
    label: "Marketplace",
    to: "/dashboard/marketplace",
    icon: "store",
  },
});

export interface EditionConfig {
  /** Which page "/dashboard" shows: the home board or the customer inbox. */
  home: "dashboard" | "customers";
  primary: readonly NavItem[];
  more: readonly NavItem[];
  phone: readonly NavItem[];
  sidebar: { works: boolean; agentsAndSkills: boolean; docs: boolean };
  newMenuFull: boolean;
  whatsapp: boolean;
}

const items = (...ids: NavItemId[]): readonly NavItem[] =>
  Object.freeze(ids.map((id) => NAV_ITEMS[id]));

export const TEAMS_EDITION: EditionConfig = Object.freeze({
  home: "dashboard",
  primary: items(),
  more: items(),
  phone: items(),
  sidebar: Object.freeze({ works: true, agentsAndSkills: true, docs: true }),
  newMenuFull: true,
  whatsapp: false,
});

export const BUSINESS_EDITION: EditionConfig = Object.freeze({
  home: "customers",
  primary: items("inbox", "cs-agent", "team", "settings"),
  more: items("works", "docs", "skills", "marketplace"),
  phone: items("inbox", "team", "settings"),
  sidebar: Object.freeze({ works: false, agentsAndSkills: false, docs: false }),
  newMenuFull: false,
  whatsapp: true,
});

/** The business edition for "business", the teams edition for anything else. */
export function editionConfig(product: string | null | undefined): EditionConfig {
  return product === "business" ? BUSINESS_EDITION : TEAMS_EDITION;
}

function tabOf(search: string): string | null {
  return new URLSearchParams(search).get("tab");
}

/** The id of the entry among `list` that the location belongs to, else null. */
export function currentNavItem(
  config: EditionConfig,
  list: readonly NavItem[],
  pathname: string,
  search: string,
): NavItemId | null {
  const tab = tabOf(search);
  if (config.home === "customers" && pathname === "/dashboard" && tab === null) {
    return list.some((item) => item.id === "inbox") ? "inbox" : null;
  }
  for (const item of list) {
    const cut = item.to.indexOf("?");
    if (cut >= 0) {
      const path = item.to.slice(0, cut);
      if (pathname === path && tab === tabOf(item.to.slice(cut + 1))) return item.id;
    } else if (pathname === item.to || pathname.startsWith(`${item.to}/`)) {
      return item.id;
    }
  }
  return null;
}

// The home page's query vocabulary.

export const DASHBOARD_TABS = ["recents", "work", "rooms", "people", "skills", "space"] as const;
export type DashboardTab = (typeof DASHBOARD_TABS)[number];
export const DASHBOARD_FILTERS = ["dms", "tasks", "groups", "docs", "whatsapp"] as const;
export type DashboardFilter = (typeof DASHBOARD_FILTERS)[number];

export interface DashboardQuery {
  tab?: DashboardTab;
  filter?: DashboardFilter;
  agent?: string;
}

function oneOf<T extends string>(list: readonly T[], value: string | null): T | undefined {
  return value !== null && (list as readonly string[]).includes(value) ? (value as T) : undefined;
}

export function parseDashboardQuery(search: string): DashboardQuery {
  const params = new URLSearchParams(search);
  const rawTab = params.get("tab");
  const query: DashboardQuery = {};
  const tab = oneOf(DASHBOARD_TABS, rawTab === "agents" ? "people" : rawTab);
  if (tab) query.tab = tab;
  const filter = oneOf(DASHBOARD_FILTERS, params.get("filter"));
  if (filter) query.filter = filter;
  const agent = params.get("agent");
  if (agent) query.agent = agent;
  return query;
}

export const WORK_FILTERS: readonly DashboardFilter[] = Object.freeze(["tasks", "docs"]);
export const ROOM_FILTERS: readonly DashboardFilter[] = Object.freeze([
  "groups",
  "dms",
  "whatsapp",
]);

export function tabForFilter(filter: DashboardFilter): "work" | "rooms" {
  return WORK_FILTERS.includes(filter) ? "work" : "rooms";
}

export function filterPath(filter: DashboardFilter): string {
  return `/dashboard?tab=${tabForFilter(filter)}&filter=${filter}`;
}

export function isSkillsFilter(search: string): boolean {
  const filter = new URLSearchParams(search).get("filter");
  return filter === "skills" || filter === "skill_sets";
}

export const AGENTS_PATH = "/dashboard/agents";
export const SKILLS_PATH = "/dashboard?tab=skills";
export const PEOPLE_PATH = "/dashboard?tab=people";

/** A person's profile lives on the People tab, an agent's on the agents page. */
export function agentProfilePath(agent: { agent_id: string; agent_type?: string }): string {
  const id = encodeURIComponent(agent.agent_id);
  return agent.agent_type === "user" ? `${PEOPLE_PATH}&agent=${id}` : `${AGENTS_PATH}?agent=${id}`;
}

// Counts.

type CountedRoom = Pick<
  RoomListEntry,
  "room_id" | "kind" | "muted" | "unread_count" | "thread_unread_count"
>;

export function sumUnread(rooms: readonly CountedRoom[]): number {
  let total = 0;
  for (const room of rooms) total += roomBadgeCount(room);
  return total;
}

/** The badges of the business entries: WhatsApp customers and the team's own talk. */
export function businessBadges(rooms: readonly CountedRoom[]): Partial<Record<NavItemId, number>> {
  let inbox = 0;
  let team = 0;
  for (const room of rooms) {
    if (room.muted) continue;
    const kind = roomKindOf(room);
    if (kind === "group" && isWhatsAppRoom(room)) inbox += roomBadgeCount(room);
    else if (kind === "group" || kind === "dm") team += roomBadgeCount(room);
  }
  return { inbox, team };
}

/** The teams Inbox entry's count: thread replies, reviews asked of me, unread doc talk. */
export function inboxCount(
  rooms: readonly RoomListEntry[],
  myId: string | null | undefined,
): number {
  let threads = 0;
  for (const room of rooms) if (!room.muted) threads += room.thread_unread_count || 0;
  const docs = rooms.filter((room) => roomKindOf(room) === "doc");
  const awaiting = docsAwaitingMyReview(docs, myId);
  return threads + awaiting.length + unreadDocDiscussions(docs, awaiting).length;
}

/** A count as a pill shows it: "<cap>+" above the cap. */
export function countLabel(count: number, cap: number): string {
  return count > cap ? `${cap}+` : String(count);
}

/** A primary-button click without Ctrl, Meta, Shift or Alt; other clicks follow the link. */
export function isPlainClick(event: {
  button: number;
  ctrlKey: boolean;
  metaKey: boolean;
  shiftKey: boolean;
  altKey: boolean;
}): boolean {
  return event.button === 0 && !event.ctrlKey && !event.metaKey && !event.shiftKey && !event.altKey;
}

function atOrUnder(pathname: string, base: string): boolean {
  return pathname === base || pathname.startsWith(`${base}/`);
}

/** Pages that draw their own top bar, so the frame draws none above them. */
export function pageDrawsOwnHeader(pathname: string): boolean {
  return (
    pathname === "/dashboard/menu" ||
    pathname.startsWith("/dashboard/rooms/") ||
    atOrUnder(pathname, "/dashboard/documents") ||
    pathname.startsWith("/dashboard/skills/") ||
    pathname.startsWith("/dashboard/skill-sets/") ||
    atOrUnder(pathname, "/dashboard/connections") ||
    atOrUnder(pathname, "/dashboard/usage") ||
    atOrUnder(pathname, "/dashboard/logs")
  );
}

/** Rooms and documents fill the window and scroll inside themselves. */
export function pageFillsWindow(pathname: string): boolean {
  return pathname.startsWith("/dashboard/rooms/") || pathname.startsWith("/dashboard/documents/");
}

// The phone's drawer is the Menu page.

export type DrawerOpenAction = "drawer" | "back" | "menu";

/**
 * What the drawer button does: the drawer on wider screens; at phone width
 * back to the Menu page when this entry was reached from it (and there is
 * a step to go back), else the Menu page itself.
 */
export function drawerOpenAction(
  phone: boolean,
  cameFrom: string | undefined,
  canGoBack: boolean,
): DrawerOpenAction {
  if (!phone) return "drawer";
  return cameFrom === "/dashboard/menu" && canGoBack ? "back" : "menu";
}

/**
 * Notes, per history entry key, the pathname the entry was reached from: a
 * push records the previous pathname, a replace keeps what the replaced
 * entry had. Returns the map (changed in place).
 */
export function noteCameFrom(
  cameFrom: Map<string, string>,
  previous: { key: string; pathname: string } | null,
  nextKey: string,
  navigationType: "PUSH" | "REPLACE" | "POP",
): Map<string, string> {
  if (!previous || previous.key === nextKey) return cameFrom;
  if (navigationType === "PUSH") cameFrom.set(nextKey, previous.pathname);
  else if (navigationType === "REPLACE") {
    const had = cameFrom.get(previous.key);
    if (had === undefined) cameFrom.delete(nextKey);
    else cameFrom.set(nextKey, had);
  }
  return cameFrom;
}
