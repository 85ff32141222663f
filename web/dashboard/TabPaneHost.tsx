// The page area of the frame: one live pane per visited tab, each with its
// own location, so that switching tabs keeps every page's scroll position,
// focus, inputs and loaded data.

import { useEffect, useLayoutEffect, useMemo, useRef, type ReactNode, type UIEvent } from "react";
import { useLocation, type Location } from "react-router";
import { ErrorBoundary } from "../ui/ErrorBoundary";
import { cx } from "../ui/styleClasses";
import { TabContext, type TabContextValue } from "./TabContext";
import { soloTabOf, useIsWideScreen, useTabsState, type Tab } from "./tabsStore";
import { findByAttribute } from "./findByAttribute";

export type PageRenderer = (location: Location) => ReactNode;

export interface TabPaneHostProps {
  page: PageRenderer;
}

interface PaneMemory {
  location: Location;
  path: string;
  nav: number;
  /** The router location key this pane adopted since it became active. */
  routerKey: string | null;
  active: boolean;
}

function locationOf(path: string, state: unknown): Location {
  const url = new URL(path, "http://tab.invalid");
  return { pathname: url.pathname, search: url.search, hash: url.hash, state, key: "default" };
}

function pathOf(location: { pathname: string; search: string }): string {
  return location.pathname + location.search;
}

/** The location a pane shows, remembered per pane between renders. */
function paneLocation(
  memory: Map<string, PaneMemory>,
  tab: Tab,
  active: boolean,
  pendingPath: string | null,
  router: Location,
): Location {
  let m = memory.get(tab.id);
  if (!active) {
    if (!m || m.path !== tab.path || m.nav !== tab.nav) {
      m = {
        location: locationOf(tab.path, tab.state),
        path: tab.path,
        nav: tab.nav,
        routerKey: null,
        active: false,
      };
      memory.set(tab.id, m);
    } else {
      m.active = false;
      m.routerKey = null;
    }
    return m.location;
  }
  if (m && !m.active) {
    m.active = true;
    m.routerKey = null;
  }
  const routerPath = pathOf(router);
  if (pendingPath !== null && pendingPath !== routerPath) {
    if (!m || m.path !== pendingPath) {
      m = {
        location: locationOf(pendingPath, tab.state),
        path: pendingPath,
        nav: tab.nav,
        routerKey: null,
        active: true,
      };
      memory.set(tab.id, m);
    }
    return m.location;
  }
  if (m && m.routerKey === router.key) return m.location;
  if (m && m.routerKey === null && m.path === routerPath) {
    // Arriving at the path the pane already shows: same location object, no new visit.
    m.routerKey = router.key;
    return m.location;
  }
  m = { location: router, path: routerPath, nav: tab.nav, routerKey: router.key, active: true };
  memory.set(tab.id, m);
  return m.location;
}

// Each tab's element for popovers, appended to the body and shared by the
// panes that render the tab (a pane that remounts takes its portal over).
const portals = new Map<string, { element: HTMLElement; holders: number }>();

function portalFor(id: string): HTMLElement {
  let entry = portals.get(id);
  if (!entry) {
    const element = document.createElement("div");
    element.dataset.tabPortal = id;
    document.body.append(element);
    entry = { element, holders: 0 };
    portals.set(id, entry);
  }
  return entry.element;
}

function holdPortal(id: string): () => void {
  portalFor(id);
  const entry = portals.get(id)!;
  entry.holders += 1;
  return () => {
    entry.holders -= 1;
    setTimeout(() => {
      if (entry.holders > 0 || portals.get(id) !== entry) return;
      entry.element.remove();
      portals.delete(id);
    }, 0);
  };
}

export interface TabPaneProps {
  id: string;
  active: boolean;
  at: Location;
  page: PageRenderer;
  onScroll?: (event: UIEvent<HTMLDivElement>) => void;
}

/** One tab's page: its own location, error boundary, portal and remembered focus. */
export function TabPane({ id, active, at, page, onScroll }: TabPaneProps) {
  const portalHost = portalFor(id);
  const lastFocused = useRef<HTMLElement | null>(null);
  const wasActive = useRef(active);

  useEffect(() => holdPortal(id), [id]);

  useEffect(() => {
    portalHost.hidden = !active;
    portalHost.inert = !active;
  }, [portalHost, active]);

  useEffect(() => {
    if (active && !wasActive.current) {
      const element = lastFocused.current;
      if (element?.isConnected) element.focus({ preventScroll: true });
    }
    wasActive.current = active;
  }, [active]);

  const context = useMemo<TabContextValue>(
    () => ({ id, active, portalHost, pathname: at.pathname }),
    [id, active, portalHost, at.pathname],
  );

  return (
    <div
      data-tab-pane={id}
      inert={!active}
      aria-hidden={active ? undefined : true}
      onFocus={(event) => {
        if (event.target instanceof HTMLElement) lastFocused.current = event.target;
      }}
      onScroll={onScroll}
      className={cx(
        "lg:absolute lg:inset-0 lg:overflow-y-auto",
        !active && "hidden lg:invisible lg:block",
      )}
    >
      <TabContext.Provider value={context}>
        <ErrorBoundary scope="route" resetKey={pathOf(at)}>
          {page(at)}
        </ErrorBoundary>
      </TabContext.Provider>
    </div>
  );
}

/** Keeps one pane per tab that has been in front since it was opened. */
export function TabPaneHost({ page }: TabPaneHostProps) {
  const router = useLocation();
  const { tabs, activeId, soloId, pendingPath } = useTabsState();
  const wide = useIsWideScreen();
  const memory = useRef(new Map<string, PaneMemory>()).current;
  const order = useRef<string[]>([]);
  const host = useRef<HTMLDivElement>(null);
  const offset = useRef(0);

  const solo = tabs.length === 0;
  const list = solo ? [soloTabOf(pathOf(router))] : tabs;
  const frontId = solo ? soloId : activeId;

  // Panes keep their first-visit order so that reordering tabs never moves a live page.
  const ids = new Set(list.map((tab) => tab.id));
  const visited = order.current.filter((id) => ids.has(id));
  if (frontId !== null && ids.has(frontId) && !visited.includes(frontId)) visited.push(frontId);
  order.current = visited;
  for (const id of memory.keys()) if (!ids.has(id)) memory.delete(id);

  const panes = visited.map((id) => {
    const tab = list.find((t) => t.id === id)!;
    const active = id === frontId;
    return { id, active, at: paneLocation(memory, tab, active, pendingPath, router) };
  });

  const activePane = () =>
    frontId === null ? null : findByAttribute(host.current, "data-tab-pane", frontId);

  // The front page's scroll offset, read when the front tab changes.
  useLayoutEffect(() => {
    offset.current = wide ? (activePane()?.scrollTop ?? 0) : window.scrollY;
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [frontId]);

  useEffect(() => {
    if (wide) return;
    const onScroll = () => {
      offset.current = window.scrollY;
    };
    window.addEventListener("scroll", onScroll, { passive: true });
    return () => window.removeEventListener("scroll", onScroll);
  }, [wide]);

  // Crossing the wide/narrow line moves the scroll between the pane and the window.
  const firstWide = useRef(true);
  useEffect(() => {
    if (firstWide.current) {
      firstWide.current = false;
      return;
    }
    const frame = requestAnimationFrame(() => {
      if (wide) {
        const pane = activePane();
        if (pane) pane.scrollTop = offset.current;
      } else {
        window.scrollTo(0, offset.current);
      }
    });
    return () => cancelAnimationFrame(frame);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [wide]);

  return (
    <div ref={host} className="relative min-h-0 lg:h-full lg:flex-1">
      {panes.map(({ id, active, at }) => (
        <TabPane
          key={id}
          id={id}
          active={active}
          at={at}
          page={page}
          onScroll={
            active
              ? (event) => {
                  if (wide && event.target === event.currentTarget)
                    offset.current = event.currentTarget.scrollTop;
                }
              : undefined
          }
        />
      ))}
    </div>
  );
}
