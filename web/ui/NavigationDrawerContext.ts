import { createContext } from "react";

export interface NavigationDrawer {
  open: () => void;
}

/** Opens the navigation drawer on narrow layouts; the frame provides it. */
export const NavigationDrawerContext = createContext<NavigationDrawer>({ open: () => {} });
