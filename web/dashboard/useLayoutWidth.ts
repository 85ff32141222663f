// The frame's two width tests, kept current as the window changes.

import { useEffect, useState } from "react";
import { isPhoneWidth } from "../ui/layout";

export const WIDE_QUERY = "(min-width: 64rem)";

function wideNow(): boolean {
  try {
    return window.matchMedia(WIDE_QUERY).matches;
  } catch {
    return true;
  }
}

/** Whether the viewport is wide (at least 64rem); true when the query cannot be asked. */
export function useWideLayout(): boolean {
  const [wide, setWide] = useState(wideNow);
  useEffect(() => {
    let query: MediaQueryList | undefined;
    try {
      query = window.matchMedia(WIDE_QUERY);
    } catch {
      return;
    }
    const update = () => setWide(wideNow());
    update();
    query.addEventListener?.("change", update);
    window.addEventListener("resize", update);
    return () => {
      query?.removeEventListener?.("change", update);
      window.removeEventListener("resize", update);
    };
  }, []);
  return wide;
}

/** Whether the window is phone-narrow (below 640 px). */
export function usePhoneWidth(): boolean {
  const [phone, setPhone] = useState(isPhoneWidth);
  useEffect(() => {
    const update = () => setPhone(isPhoneWidth());
    update();
    window.addEventListener("resize", update);
    return () => window.removeEventListener("resize", update);
  }, []);
  return phone;
}
