// Pure rules of the dashboard's locations: which paths notifications and the
// Android wrapper may open, which section a location belongs to, and the key
// under which narrow layouts remember a page's scroll offset.

/**
 * A room path "/dashboard/rooms/<id>", optionally followed by
 * "?space=<space>" and nothing else; the id is never "." or "..".
 */
export function isNotificationRoute(value: unknown): boolean {
  if (typeof value !== "string") return false;
  const match = /^\/dashboard\/rooms\/([^/?#\s]+)(?:\?space=[^&#/?\s]+)?$/.exec(value);
  return match !== null && match[1] !== "." && match[1] !== "..";
}

const HOME_TABS = new Set(["skills", "people", "work", "rooms"]);

const FIXED_SECTIONS: Record<string, string> = {
  "/dashboard/agents": "agents",
  "/dashboard/usage": "usage",
  "/dashboard/logs": "logs",
  "/dashboard/inbox": "inbox",
  "/dashboard/works": "works",
};

const ID_PREFIXES = ["/dashboard/rooms/", "/dashboard/skills/", "/dashboard/skill-sets/"];

/** The frame's active section id for a location (the room, skill or set id on their pages). */
export function activeSectionOf(pathname: string, search: string): string {
  if (pathname === "/dashboard") {
    const tab = new URLSearchParams(search).get("tab");
    return tab !== null && HOME_TABS.has(tab) ? tab : "overview";
  }
  const fixed = FIXED_SECTIONS[pathname];
  if (fixed) return fixed;
  if (pathname === "/dashboard/connections" || pathname.startsWith("/dashboard/connections/"))
    return "connections";
  if (pathname.startsWith("/dashboard/documents")) return "documents";
  if (pathname.startsWith("/dashboard/marketplace")) return "marketplace";
  for (const prefix of ID_PREFIXES) {
    const at = pathname.indexOf(prefix);
    if (at >= 0) return pathname.slice(at + prefix.length);
  }
  return "overview";
}

/** The pathname, followed by "?tab=<value>" when the query has a `tab`; other keys are ignored. */
export function phoneScrollKey(pathname: string, search: string): string {
  const tab = new URLSearchParams(search).get("tab");
  return tab === null ? pathname : `${pathname}?tab=${tab}`;
}

/** Pages whose stored offset comes back on every visit, not only on back and forward. */
export const RESTORED_SCROLL_KEYS: ReadonlySet<string> = new Set([
  "/dashboard",
  "/dashboard?tab=rooms",
  "/dashboard/works",
]);

/** The new location for a "/dashboard/docs/<room>" path. */
export function documentsPathFor(room: string): string {
  return `/dashboard/documents/${encodeURIComponent(room)}`;
}
