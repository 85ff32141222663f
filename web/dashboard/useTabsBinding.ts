// Connects the tab store to the signed-in member, the router and the
// keyboard. The frame calls it on every render.

import { useEffect } from "react";
import { useLocation, useNavigate, useNavigationType, type NavigateFunction } from "react-router";
import { useAuthState } from "../core/AuthProvider";
import {
  activateTab,
  bindTabsOwner,
  closeTab,
  cycleTab,
  flushQuietTabsChange,
  getTabsState,
  isTabBusy,
  isTabShortcut,
  isWideScreen,
  onTabLinkClick,
  recordRouteChange,
  type Tab,
} from "./tabsStore";

export const UNSAVED_TAB_QUESTION = "This tab has unsaved changes. Close it and lose them?";

/** Sends the router to a tab that has just become active. */
export function goToTab(navigate: NavigateFunction, tab: Tab): void {
  navigate(tab.path, { replace: true, state: tab.state });
}

/**
 * Closes a tab, first asking when it holds unsaved work, and sends the
 * router to the tab that takes its place. False when the member kept it.
 */
export function closeTabAsking(navigate: NavigateFunction, id: string): boolean {
  if (isTabBusy(id) && !window.confirm(UNSAVED_TAB_QUESTION)) return false;
  const next = closeTab(id);
  if (next) goToTab(navigate, next);
  return true;
}

function tabForKey(event: KeyboardEvent, tabs: readonly Tab[]): Tab | null | undefined {
  if (!event.shiftKey && /^[1-8]$/.test(event.key)) return tabs[Number(event.key) - 1] ?? null;
  if (!event.shiftKey && event.key === "9") return tabs.at(-1) ?? null;
  if (event.shiftKey && event.code === "BracketLeft") return cycleTab(-1);
  if (event.shiftKey && event.code === "BracketRight") return cycleTab(1);
  return undefined;
}

export function useTabsBinding(): void {
  const { space, agentId } = useAuthState();
  const owner = space ? `${space}:${agentId ?? ""}` : null;
  bindTabsOwner(owner, { quiet: true });

  const location = useLocation();
  const navigationType = useNavigationType();
  const navigate = useNavigate();
  const path = location.pathname + location.search;

  useEffect(() => {
    flushQuietTabsChange();
    recordRouteChange(path, navigationType === "PUSH" ? "PUSH" : "REPLACE");
    // The navigation type belongs to the location it came with.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [owner, path, location.key]);

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      const { tabs, activeId } = getTabsState();
      if (tabs.length === 0 || event.repeat || !isWideScreen() || !isTabShortcut(event)) return;
      if (!event.shiftKey && event.key.toLowerCase() === "w") {
        event.preventDefault();
        if (activeId !== null) closeTabAsking(navigate, activeId);
        return;
      }
      const tab = tabForKey(event, tabs);
      if (tab === undefined) return;
      event.preventDefault();
      // The tab in front already is where the router is: nothing to switch.
      if (tab && tab.id !== activeId && activateTab(tab.id)) goToTab(navigate, tab);
    };
    document.addEventListener("click", onTabLinkClick, true);
    document.addEventListener("auxclick", onTabLinkClick, true);
    window.addEventListener("keydown", onKey);
    return () => {
      document.removeEventListener("click", onTabLinkClick, true);
      document.removeEventListener("auxclick", onTabLinkClick, true);
      window.removeEventListener("keydown", onKey);
    };
  }, [navigate]);
}
