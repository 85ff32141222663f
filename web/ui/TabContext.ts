import { createContext } from "react";

/** What a tab pane tells the page inside it. */
export interface TabContextValue {
  id: string;
  active: boolean;
  /** The tab's own element for popovers and dialogs. */
  portalHost: HTMLElement | null;
  pathname: string;
}

/** Outside any pane: no id, active, no portal host. */
export const TabContext = createContext<TabContextValue>({
  id: "",
  active: true,
  portalHost: null,
  pathname: "",
});
