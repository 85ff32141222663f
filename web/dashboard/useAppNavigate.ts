// What pages use of the in-app tabs: a tab-aware navigate function, whether
// their tab is in front, element look-ups inside their own pane, their tab's
// title and its unsaved-work mark.

import { useCallback, useContext, useEffect } from "react";
import { useNavigate, type NavigateOptions, type To } from "react-router";
import { TabContext } from "./TabContext";
import {
  getTabsState,
  holdTabBusy,
  isDashboardPath,
  isOpenInTabTick,
  navigateBackgroundTab,
  openTabInBackground,
  popBack,
  setTabTitle,
} from "./tabsStore";
import { findByAttribute } from "./findByAttribute";

export { canGoBack } from "./tabsStore";

export type AppNavigate = (to: To | number, options?: NavigateOptions) => void;

function targetPath(to: To, ownPathname: string): string {
  if (typeof to === "string") return to;
  return (to.pathname ?? ownPathname) + (to.search ?? "");
}

/**
 * The navigate function every screen uses instead of the router's: from a
 * background tab it moves only that tab; right after a modifier click it
 * opens a tab; back (-1) follows the active tab's own history.
 */
export function useAppNavigate(): AppNavigate {
  const navigate = useNavigate();
  const { id, pathname } = useContext(TabContext);
  return useCallback<AppNavigate>(
    (to, options) => {
      const state = getTabsState();
      if (id !== "") {
        const tab = state.tabs.find((t) => t.id === id);
        const mine = tab !== undefined || (state.tabs.length === 0 && id === state.soloId);
        if (!mine) return;
        if (tab && tab.id !== state.activeId) {
          if (typeof to === "number") return;
          const path = targetPath(to, pathname);
          if (!path.startsWith("/")) return;
          if (isDashboardPath(path)) {
            navigateBackgroundTab(tab.id, path, options?.state);
            return;
          }
        }
      }
      if (typeof to === "string" && !options?.replace && isOpenInTabTick()) {
        if (openTabInBackground(to, options?.state)) return;
      }
      if (to === -1 && state.tabs.length > 0) {
        const back = popBack();
        if (back !== null) navigate(back, { replace: true });
        return;
      }
      if (typeof to === "number") navigate(to);
      else navigate(to, options);
    },
    [navigate, id, pathname],
  );
}

/** Whether the page's tab is the one in front (true outside tabs). */
export function useTabActive(): boolean {
  return useContext(TabContext).active;
}

/** Finds an element by id inside this tab's pane and portal first, then in the whole document. */
export function useTabElementLookup(): (elementId: string) => HTMLElement | null {
  const { id, portalHost } = useContext(TabContext);
  return useCallback(
    (elementId: string) => {
      if (id !== "") {
        const pane = findByAttribute(document, "data-tab-pane", id);
        const found =
          findByAttribute(pane, "id", elementId) ?? findByAttribute(portalHost, "id", elementId);
        if (found) return found;
      }
      return document.getElementById(elementId);
    },
    [id, portalHost],
  );
}

/** Records the page's title (and kind) for its tab while the page is mounted. */
export function useTabTitle(title: string | null | undefined, kind = "page"): void {
  const { id, pathname } = useContext(TabContext);
  useEffect(() => {
    if (id === "" || !title) return;
    setTabTitle(id, title, kind, pathname);
  }, [id, title, kind, pathname]);
}

/** While `busy` is true the page's tab counts as holding unsaved work. */
export function useTabBusy(busy: boolean): void {
  const { id } = useContext(TabContext);
  useEffect(() => {
    if (!busy || id === "") return;
    return holdTabBusy(id);
  }, [busy, id]);
}
