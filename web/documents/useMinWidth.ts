// Whether the window is at least `px` wide, kept current as it changes.

import { useEffect, useState } from "react";

function matches(px: number): boolean {
  try {
    return window.matchMedia(`(min-width: ${px}px)`).matches;
  } catch {
    return false;
  }
}

export function useMinWidth(px: number): boolean {
  const [wide, setWide] = useState(() => matches(px));
  useEffect(() => {
    const update = () => setWide(matches(px));
    update();
    window.addEventListener("resize", update);
    return () => window.removeEventListener("resize", update);
  }, [px]);
  return wide;
}
