import { useContext, type ReactNode } from "react";
import { createPortal } from "react-dom";
import { TabContext } from "./TabContext";

/** Renders into the current tab's portal host, else into the document body. */
export function Portal({ children }: { children: ReactNode }) {
  const { portalHost } = useContext(TabContext);
  if (typeof document === "undefined") return null;
  return createPortal(children, portalHost ?? document.body);
}
