// Pure rules of the in-app tabs: which paths a tab may hold, how a stored
// tab list is read back, and which keys and clicks mean "open in a tab".

export const MAX_TABS = 12;
/** Earlier paths a tab remembers for its own back button. */
export const TAB_BACK_LIMIT = 50;
/** Stored titles and kinds are cut to this many characters. */
export const TAB_TITLE_LIMIT = 120;

/** "/dashboard" itself, or a text starting "/dashboard/" or "/dashboard?". */
export function isDashboardPath(path: unknown): path is string {
  return (
    typeof path === "string" &&
    (path === "/dashboard" || path.startsWith("/dashboard/") || path.startsWith("/dashboard?"))
  );
}

/** The part of a path before its query (and fragment). */
export function pathnameOf(path: string): string {
  const cut = path.search(/[?#]/);
  return cut < 0 ? path : path.slice(0, cut);
}

/** One tab as browser storage keeps it. */
export interface StoredTab {
  id: string;
  path: string;
  title?: string;
  kind?: string;
  titleAt?: string;
}

export interface RestoredTabs {
  tabs: StoredTab[];
  activeId: string;
}

function shortText(value: unknown): string | undefined {
  return typeof value === "string" && value !== "" ? value.slice(0, TAB_TITLE_LIMIT) : undefined;
}

/**
 * Reads a stored tab list: the well-formed dashboard tabs, the first 12 of
 * them, or nothing when fewer than two survive or the text does not parse.
 */
export function restoreStoredTabs(text: string | null): RestoredTabs | null {
  if (text === null) return null;
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return null;
  }
  if (typeof value !== "object" || value === null) return null;
  const { tabs, activeId } = value as { tabs?: unknown; activeId?: unknown };
  if (!Array.isArray(tabs)) return null;
  const kept: StoredTab[] = [];
  for (const raw of tabs) {
    if (typeof raw !== "object" || raw === null) continue;
    const entry = raw as Record<string, unknown>;
    if (typeof entry.id !== "string" || !isDashboardPath(entry.path)) continue;
    const tab: StoredTab = { id: entry.id, path: entry.path };
    const title = shortText(entry.title);
    const kind = shortText(entry.kind);
    if (title !== undefined) tab.title = title;
    if (kind !== undefined) tab.kind = kind;
    if (typeof entry.titleAt === "string") tab.titleAt = entry.titleAt;
    kept.push(tab);
  }
  const first = kept.slice(0, MAX_TABS);
  if (first.length < 2) return null;
  const active = first.some((tab) => tab.id === activeId) ? (activeId as string) : first[0]!.id;
  return { tabs: first, activeId: active };
}

/** Apple systems use Cmd where others use Ctrl. */
export function isAppleSystem(platform: string, userAgent: string): boolean {
  return /Mac|iPhone|iPad/.test(platform) || /Mac|iPhone|iPad/.test(userAgent);
}

export interface ModifierState {
  ctrlKey: boolean;
  metaKey: boolean;
  altKey: boolean;
  shiftKey?: boolean;
}

/** The tab shortcut modifier: Ctrl without Meta, Meta without Ctrl on Apple systems, never Alt. */
export function isTabShortcutOn(event: ModifierState, apple: boolean): boolean {
  if (event.altKey) return false;
  return apple ? event.metaKey && !event.ctrlKey : event.ctrlKey && !event.metaKey;
}

export interface ClickState extends ModifierState {
  button: number;
  shiftKey: boolean;
}

/** A middle-button click, or a primary-button click with Ctrl (Cmd on Apple), never with Shift or Alt. */
export function isOpenInTabClick(event: ClickState, apple: boolean): boolean {
  if (event.shiftKey || event.altKey) return false;
  if (event.button === 1) return true;
  return event.button === 0 && (apple ? event.metaKey : event.ctrlKey);
}

/** What the click rule needs of a link. */
export interface LinkFacts {
  /** The raw `href` attribute. */
  href: string | null;
  target: string | null;
  hasDownload: boolean;
}

/**
 * The in-app path a modifier click on a link opens: its path and query when
 * it points to this origin's dashboard, else nothing (other targets, a
 * download, another origin, a bare "#" anchor and non-dashboard paths are
 * left to the browser).
 */
export function linkTabPath(link: LinkFacts, pageHref: string): string | null {
  if (link.href === null || link.hasDownload) return null;
  if (link.target !== null && link.target !== "" && link.target !== "_self") return null;
  if (link.href.startsWith("#")) return null;
  let url: URL;
  try {
    url = new URL(link.href, pageHref);
  } catch {
    return null;
  }
  if (url.origin !== new URL(pageHref).origin) return null;
  const path = url.pathname + url.search;
  return isDashboardPath(path) ? path : null;
}
