// The in-app tabs: a module-level store of the open tabs of one member in
// one space, kept in browser storage, with the operations the strip, the
// pane host and the pages use. With fewer than two tabs the store is in solo
// mode: the one page is the solo tab, neither listed nor stored.

import { useSyncExternalStore } from "react";
import { registerMemoryListener } from "../core/memoryListeners";
import { readKey, TABS_KEY_PREFIX, writeKey } from "../core/sessionKeys";
import {
  isAppleSystem,
  isDashboardPath,
  isOpenInTabClick,
  isTabShortcutOn,
  linkTabPath,
  MAX_TABS,
  pathnameOf,
  restoreStoredTabs,
  TAB_BACK_LIMIT,
  type ModifierState,
} from "./tabRules";

export { MAX_TABS, isDashboardPath } from "./tabRules";

export interface Tab {
  id: string;
  /** A dashboard path with its query. */
  path: string;
  /** Router state for the tab's next render; never stored. */
  state?: unknown;
  /** Earlier paths of this tab, oldest first; never stored. */
  back: string[];
  /** Background navigations so far; never stored. */
  nav: number;
  title?: string;
  kind?: string;
  /** The pathname the title was recorded for. */
  titleAt?: string;
}

export interface TabsStore {
  tabs: readonly Tab[];
  activeId: string | null;
  soloId: string;
  /** A path the router has yet to reach. */
  pendingPath: string | null;
}

interface CachedTitle {
  title: string;
  kind: string;
  titleAt: string;
}

let counter = 0;
function newTabId(): string {
  counter += 1;
  return `t${Date.now().toString(36)}${counter.toString(36)}`;
}

let snapshot: TabsStore = { tabs: [], activeId: null, soloId: newTabId(), pendingPath: null };
let ownerKey: string | null = null;
let restoredOnce = false;
let routerPath = "/dashboard";
let quietPending = false;
let openInTabTick = false;
const titles = new Map<string, CachedTitle>();
const busy = new Map<string, number>();
const listeners = new Set<() => void>();
const busyListeners = new Set<() => void>();

function emit(): void {
  for (const listener of [...listeners]) listener();
}

function persist(): void {
  if (ownerKey === null) return;
  const key = TABS_KEY_PREFIX + ownerKey;
  if (snapshot.tabs.length === 0) {
    writeKey(key, null);
    return;
  }
  const tabs = snapshot.tabs.map(({ id, path, title, kind, titleAt }) => ({
    id,
    path,
    title,
    kind,
    titleAt,
  }));
  writeKey(key, JSON.stringify({ tabs, activeId: snapshot.activeId }));
}

function commit(next: Partial<TabsStore>): void {
  snapshot = { ...snapshot, ...next };
  persist();
  emit();
}

function activeTab(): Tab | undefined {
  return snapshot.tabs.find((tab) => tab.id === snapshot.activeId);
}

/** The pending path for a tab that is about to be shown: none when the router is there already. */
function pendingFor(path: string): string | null {
  return path === routerPath ? null : path;
}

export function getTabsState(): TabsStore {
  return snapshot;
}

export function subscribeTabs(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

export function useTabsState(): TabsStore {
  return useSyncExternalStore(subscribeTabs, getTabsState, getTabsState);
}

/**
 * Binds the store to an owner ("<space>:<agent>") or to none. The first
 * binding after the page starts restores that owner's stored tabs; later
 * ones start afresh (the next change overwrites the stored value). With
 * `quiet`, subscribers hear of it only at `flushQuietTabsChange`, so that
 * binding during a render updates no other component.
 */
export function bindTabsOwner(key: string | null, options: { quiet?: boolean } = {}): void {
  if (key === ownerKey) return;
  ownerKey = key;
  let next: TabsStore = { tabs: [], activeId: null, soloId: snapshot.soloId, pendingPath: null };
  if (key !== null && !restoredOnce) {
    restoredOnce = true;
    const restored = restoreStoredTabs(readKey(TABS_KEY_PREFIX + key));
    if (restored) {
      next = {
        tabs: restored.tabs.map((tab) => ({ ...tab, back: [], nav: 0 })),
        activeId: restored.activeId,
        soloId: restored.activeId,
        pendingPath: null,
      };
    }
  }
  snapshot = next;
  if (options.quiet) quietPending = true;
  else emit();
}

// A logout binds no owner: the tabs are dropped, and a later sign-in (of
// this member or another) starts without them.
registerMemoryListener({ signOut: () => bindTabsOwner(null) });

export function flushQuietTabsChange(): void {
  if (!quietPending) return;
  quietPending = false;
  emit();
}

/** The router reached `path`: the active tab follows it. */
export function recordRouteChange(
  path: string,
  type: "PUSH" | "REPLACE" | "POP" = "REPLACE",
): void {
  routerPath = path;
  const active = activeTab();
  const next: Partial<TabsStore> = {};
  if (active && (active.path !== path || active.state !== undefined)) {
    const back =
      type === "PUSH" && active.path !== path
        ? [...active.back, active.path].slice(-TAB_BACK_LIMIT)
        : active.back;
    next.tabs = snapshot.tabs.map((tab) =>
      tab === active ? { ...tab, path, state: undefined, back } : tab,
    );
  }
  if (snapshot.pendingPath !== null) next.pendingPath = null;
  if (next.tabs || "pendingPath" in next) commit(next);
}

/** The path the router was last seen at. */
export function getRouterPath(): string {
  return routerPath;
}

function historyIndex(): number {
  const state = typeof window === "undefined" ? null : (window.history.state as { idx?: unknown });
  return typeof state?.idx === "number" ? state.idx : 0;
}

/** Whether a back button has somewhere to go: the active tab's own history, else the browser's. */
export function canGoBack(): boolean {
  if (snapshot.tabs.length > 0) return (activeTab()?.back.length ?? 0) > 0;
  return historyIndex() > 0;
}

/** The solo page as a tab: the strip and the pane host use it in solo mode. */
export function soloTabOf(path: string): Tab {
  const cached = titles.get(snapshot.soloId);
  return {
    id: snapshot.soloId,
    path,
    back: [],
    nav: 0,
    title: cached?.title,
    kind: cached?.kind,
    titleAt: cached?.titleAt,
  };
}

function makeTab(path: string, state?: unknown, title?: string): Tab {
  const tab: Tab = { id: newTabId(), path, state, back: [], nav: 0 };
  if (title) {
    tab.title = title;
    tab.titleAt = pathnameOf(path);
  }
  return tab;
}

/**
 * Opens `path` in a new tab behind the current one (modifier clicks).
 * True when the path is open now, including when it already was.
 */
export function openTabInBackground(path: string, state?: unknown, title?: string): boolean {
  if (!isDashboardPath(path)) return false;
  if (path === routerPath || snapshot.tabs.some((tab) => tab.path === path)) return true;
  const tab = makeTab(path, state, title);
  if (snapshot.tabs.length === 0) {
    commit({ tabs: [soloTabOf(routerPath), tab], activeId: snapshot.soloId });
    return true;
  }
  if (snapshot.tabs.length >= MAX_TABS) return false;
  const at = snapshot.tabs.findIndex((t) => t.id === snapshot.activeId);
  const tabs = [...snapshot.tabs];
  tabs.splice(at < 0 ? tabs.length : at + 1, 0, tab);
  commit({ tabs });
  return true;
}

/** Opens `path` in a new last tab and makes it active; the caller sends the router there. */
export function openNewTab(path: string): Tab | null {
  if (!isDashboardPath(path) || snapshot.tabs.length >= MAX_TABS) return null;
  const tab = makeTab(path);
  const base = snapshot.tabs.length === 0 ? [soloTabOf(routerPath)] : snapshot.tabs;
  commit({ tabs: [...base, tab], activeId: tab.id, pendingPath: pendingFor(path) });
  return tab;
}

/** Makes a tab active; the caller then sends the router to its path with its state. */
export function activateTab(id: string): Tab | null {
  const tab = snapshot.tabs.find((t) => t.id === id);
  if (!tab) return null;
  commit({ activeId: id, pendingPath: pendingFor(tab.path) });
  return tab;
}

/**
 * Closes a tab. When it was the active one, its right neighbour (else its
 * left one) becomes active and is returned for the caller to navigate to.
 * Down to one tab the store returns to solo mode, the remaining tab
 * becoming the solo tab under its own id so that its page stays alive.
 */
export function closeTab(id: string): Tab | null {
  const at = snapshot.tabs.findIndex((t) => t.id === id);
  if (at < 0) return null;
  const wasActive = snapshot.activeId === id;
  const tabs = snapshot.tabs.filter((t) => t.id !== id);
  titles.delete(id);
  let next: Tab | null = null;
  let activeId = snapshot.activeId;
  let pendingPath = snapshot.pendingPath;
  if (wasActive) {
    next = tabs[at] ?? tabs[at - 1] ?? null;
    activeId = next?.id ?? null;
    pendingPath = next ? pendingFor(next.path) : null;
  }
  if (tabs.length >= 2) {
    commit({ tabs, activeId, pendingPath });
    return next;
  }
  const last = tabs[0];
  if (!last) {
    commit({ tabs: [], activeId: null, pendingPath: null });
    return null;
  }
  if (last.title !== undefined || last.kind !== undefined) {
    titles.set(last.id, {
      title: last.title ?? "",
      kind: last.kind ?? "",
      titleAt: last.titleAt ?? "",
    });
  }
  commit({ tabs: [], activeId: null, soloId: last.id, pendingPath });
  return next;
}

/** Moves a tab to `index`, clamped to the list. */
export function moveTab(id: string, index: number): void {
  const from = snapshot.tabs.findIndex((t) => t.id === id);
  if (from < 0) return;
  const to = Math.max(0, Math.min(snapshot.tabs.length - 1, Math.round(index)));
  if (to === from) return;
  const tabs = [...snapshot.tabs];
  const [tab] = tabs.splice(from, 1);
  tabs.splice(to, 0, tab!);
  commit({ tabs });
}

/** The tab `step` places after the active one, wrapping; the first one when none is active. */
export function cycleTab(step: number): Tab | null {
  const { tabs } = snapshot;
  if (tabs.length === 0) return null;
  const at = tabs.findIndex((t) => t.id === snapshot.activeId);
  if (at < 0) return tabs[0]!;
  const n = tabs.length;
  return tabs[(((at + step) % n) + n) % n]!;
}

/** A page in a background tab navigated: the tab takes the path without touching the visible page. */
export function navigateBackgroundTab(id: string, path: string, state?: unknown): boolean {
  const tab = snapshot.tabs.find((t) => t.id === id);
  if (!tab || tab.id === snapshot.activeId || !isDashboardPath(path)) return false;
  commit({
    tabs: snapshot.tabs.map((t) => (t === tab ? { ...t, path, state, nav: t.nav + 1 } : t)),
  });
  return true;
}

/** Takes the newest entry off the active tab's back stack. */
export function popBack(): string | null {
  const active = activeTab();
  const path = active?.back.at(-1);
  if (!active || path === undefined) return null;
  commit({
    tabs: snapshot.tabs.map((t) => (t === active ? { ...t, back: t.back.slice(0, -1) } : t)),
  });
  return path;
}

/** Records a page's title for its tab (and for the solo tab, which keeps it in the cache). */
export function setTabTitle(id: string, title: string, kind: string, titleAt: string): void {
  const before = titles.get(id);
  titles.set(id, { title, kind, titleAt });
  const tab = snapshot.tabs.find((t) => t.id === id);
  if (tab) {
    if (tab.title !== title || tab.kind !== kind || tab.titleAt !== titleAt) {
      commit({
        tabs: snapshot.tabs.map((t) => (t === tab ? { ...t, title, kind, titleAt } : t)),
      });
    }
    return;
  }
  const changed = before?.title !== title || before?.kind !== kind || before?.titleAt !== titleAt;
  if (snapshot.tabs.length === 0 && id === snapshot.soloId && changed) {
    snapshot = { ...snapshot };
    emit();
  }
}

/** Counts one holder of unsaved work for a tab; the answer releases it. */
export function holdTabBusy(id: string): () => void {
  busy.set(id, (busy.get(id) ?? 0) + 1);
  for (const listener of [...busyListeners]) listener();
  let released = false;
  return () => {
    if (released) return;
    released = true;
    const left = (busy.get(id) ?? 1) - 1;
    if (left > 0) busy.set(id, left);
    else busy.delete(id);
    for (const listener of [...busyListeners]) listener();
  };
}

export function isTabBusy(id: string): boolean {
  return (busy.get(id) ?? 0) > 0;
}

function subscribeBusy(listener: () => void): () => void {
  busyListeners.add(listener);
  return () => busyListeners.delete(listener);
}

export function useIsTabBusy(id: string): boolean {
  return useSyncExternalStore(
    subscribeBusy,
    () => isTabBusy(id),
    () => isTabBusy(id),
  );
}

function onApple(): boolean {
  if (typeof navigator === "undefined") return false;
  return isAppleSystem(navigator.platform ?? "", navigator.userAgent ?? "");
}

/** Ctrl on other systems, Cmd on Apple ones, never with Alt. */
export function isTabShortcut(event: ModifierState): boolean {
  return isTabShortcutOn(event, onApple());
}

/** At least 64rem wide; true when the media query cannot be evaluated. */
export function isWideScreen(): boolean {
  if (typeof window === "undefined" || typeof window.matchMedia !== "function") return true;
  return window.matchMedia("(min-width: 64rem)").matches;
}

/**
 * Document listener for "click" and "auxclick" (capture phase): a modifier
 * or middle click on a dashboard link opens it in a background tab; a
 * primary modifier click on anything else marks this tick, so that the
 * navigation the clicked control starts opens a tab instead.
 */
export function onTabLinkClick(event: MouseEvent): void {
  if (event.defaultPrevented || !isOpenInTabClick(event, onApple()) || !isWideScreen()) return;
  const target = event.target;
  const link = target instanceof Element ? target.closest("a") : null;
  if (link) {
    const path = linkTabPath(
      {
        href: link.getAttribute("href"),
        target: link.getAttribute("target"),
        hasDownload: link.hasAttribute("download"),
      },
      window.location.href,
    );
    if (path === null) return;
    openTabInBackground(path);
    event.preventDefault();
    event.stopPropagation();
    return;
  }
  if (event.button !== 0) return;
  openInTabTick = true;
  setTimeout(() => {
    openInTabTick = false;
  }, 0);
}

/** Whether a modifier click outside any link happened in this tick. */
export function isOpenInTabTick(): boolean {
  return openInTabTick;
}

function subscribeWide(listener: () => void): () => void {
  if (typeof window === "undefined" || typeof window.matchMedia !== "function") return () => {};
  const query = window.matchMedia("(min-width: 64rem)");
  query.addEventListener("change", listener);
  return () => query.removeEventListener("change", listener);
}

/** `isWideScreen`, kept current as the window is resized. */
export function useIsWideScreen(): boolean {
  return useSyncExternalStore(subscribeWide, isWideScreen, () => true);
}
