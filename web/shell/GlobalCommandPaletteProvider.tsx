// The command palette's home in the signed-in area: the open flag, the
// Ctrl+K / Cmd+K shortcut, and the opener the frame's search buttons use.

import { createContext, useCallback, useContext, useEffect, useState, type ReactNode } from "react";
import { CommandPalette } from "./CommandPalette";

const PaletteOpener = createContext<(() => void) | null>(null);

export function GlobalCommandPaletteProvider({ children }: { children: ReactNode }) {
  const [open, setOpen] = useState(false);
  const openPalette = useCallback(() => setOpen(true), []);
  const closePalette = useCallback(() => setOpen(false), []);

  useEffect(() => {
    const onKeyDown = (e: KeyboardEvent) => {
      // With Shift held the key comes as "K", which is left to others.
      if ((e.ctrlKey || e.metaKey) && e.key === "k") {
        e.preventDefault();
        setOpen(true);
      }
    };
    window.addEventListener("keydown", onKeyDown);
    return () => window.removeEventListener("keydown", onKeyDown);
  }, []);

  return (
    <PaletteOpener.Provider value={openPalette}>
      {children}
      <CommandPalette open={open} onClose={closePalette} />
    </PaletteOpener.Provider>
  );
}

/** The function that opens the command palette. */
export function useGlobalPalette(): () => void {
  const open = useContext(PaletteOpener);
  if (open === null) {
    throw new Error("useGlobalPalette must be used within GlobalCommandPaletteProvider");
  }
  return open;
}
