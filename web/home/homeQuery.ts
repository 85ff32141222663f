// The home page's address rules: which tab and filter a query shows, the
// stored filters of the Work and Conversations tabs, and the rooms each
// filter lists.

import type { RoomsByKind, RoomListEntry } from "../core/dashboardRules";
import { isWhatsAppRoom, sortByActivity } from "../core/roomRecords";
import {
  isSkillsFilter,
  parseDashboardQuery,
  ROOM_FILTERS,
  WORK_FILTERS,
  type DashboardFilter,
  type DashboardTab,
} from "../dashboard/navRules";

export const WORK_FILTER_KEY = "ovela_work_filter";
export const ROOMS_FILTER_KEY = "ovela_rooms_filter";

export type HomeQueryAction =
  | { type: "skills" }
  | { type: "space" }
  | { type: "show"; tab: DashboardTab; filter: DashboardFilter | null; tour: boolean };

export interface StoredFilters {
  work: string | null;
  rooms: string | null;
}

/** The filters of a tab and its default, or null for tabs without filters. */
export function tabFilters(
  tab: DashboardTab,
): { list: readonly DashboardFilter[]; fallback: DashboardFilter } | null {
  if (tab === "work") return { list: WORK_FILTERS, fallback: "tasks" };
  if (tab === "rooms") return { list: ROOM_FILTERS, fallback: "groups" };
  return null;
}

const belongs = (list: readonly DashboardFilter[], value: string | null | undefined) =>
  value !== null && value !== undefined && (list as readonly string[]).includes(value);

/** What the page does for a query, given the filters stored for each tab. */
export function resolveHomeQuery(search: string, stored: StoredFilters): HomeQueryAction {
  if (isSkillsFilter(search)) return { type: "skills" };
  const query = parseDashboardQuery(search);
  if (query.tab === "space") return { type: "space" };
  const tab = query.tab ?? "recents";
  const tour = new URLSearchParams(search).get("tour") === "1";
  const filters = tabFilters(tab);
  if (!filters) return { type: "show", tab, filter: null, tour };
  const saved = tab === "work" ? stored.work : stored.rooms;
  const filter = belongs(filters.list, query.filter)
    ? query.filter!
    : belongs(filters.list, saved)
      ? (saved as DashboardFilter)
      : filters.fallback;
  return { type: "show", tab, filter, tour };
}

export const tabSearch = (tab: DashboardTab): string => (tab === "recents" ? "" : `?tab=${tab}`);
export const filterSearch = (tab: DashboardTab, filter: DashboardFilter): string =>
  `?tab=${tab}&filter=${filter}`;

export const FILTER_LABELS: Readonly<Record<DashboardFilter, string>> = {
  dms: "DMs",
  tasks: "Tasks",
  groups: "Channels",
  docs: "Docs",
  whatsapp: "WhatsApp",
};

/** The rooms a filter lists, newest activity first. */
export function roomsOfFilter(byKind: RoomsByKind, filter: DashboardFilter): RoomListEntry[] {
  switch (filter) {
    case "tasks":
      return sortByActivity(byKind.task);
    case "docs":
      return byKind.doc;
    case "dms":
      return byKind.dm;
    case "groups":
      return byKind.group.filter((r) => !isWhatsAppRoom(r));
    case "whatsapp":
      return byKind.group.filter(isWhatsAppRoom);
  }
}

/** The error box's text after a failed delete: a bare "Error <status>" says only that it failed. */
export function deleteErrorText(error: unknown): string {
  const message = error instanceof Error ? error.message : "";
  if (message === "") return "Something went wrong";
  return /^Error \d+$/.test(message) ? "Failed to delete" : message;
}
