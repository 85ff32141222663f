// The phone/desktop switch shared by message rendering: "phone" below 576 px.

import { createContext, useContext, useEffect, useState, type RefObject } from "react";

export type MessageLayout = "phone" | "desktop";

export const PHONE_BELOW_PX = 576;

export const MessageLayoutContext = createContext<MessageLayout | null>(null);

const layoutOfWidth = (width: number): MessageLayout =>
  width < PHONE_BELOW_PX ? "phone" : "desktop";

function windowLayout(): MessageLayout {
  return typeof window === "undefined" ? "desktop" : layoutOfWidth(window.innerWidth);
}

function useWindowLayout(): MessageLayout {
  const [layout, setLayout] = useState(windowLayout);
  useEffect(() => {
    const onResize = () => setLayout(windowLayout());
    window.addEventListener("resize", onResize);
    return () => window.removeEventListener("resize", onResize);
  }, []);
  return layout;
}

/** The explicit layout, else the context's, else the window's. */
export function useMessageLayout(explicit?: MessageLayout): MessageLayout {
  const fromContext = useContext(MessageLayoutContext);
  const fromWindow = useWindowLayout();
  return explicit ?? fromContext ?? fromWindow;
}

function useWidthLayout(
  ref: RefObject<HTMLElement | null>,
  pick: (el: HTMLElement) => HTMLElement,
): MessageLayout {
  const [layout, setLayout] = useState<MessageLayout>("desktop");
  useEffect(() => {
    const el = ref.current;
    if (!el) return;
    const target = pick(el);
    const measure = () => setLayout(layoutOfWidth(target.getBoundingClientRect().width));
    measure();
    if (typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(measure);
    observer.observe(target);
    return () => observer.disconnect();
  }, [ref, pick]);
  return layout;
}

const itself = (el: HTMLElement) => el;
const paneOf = (el: HTMLElement) => el.closest<HTMLElement>("[data-tab-pane]") ?? el;

/** "phone" while the element is narrower than 576 px. */
export function useElementLayout(ref: RefObject<HTMLElement | null>): MessageLayout {
  return useWidthLayout(ref, itself);
}

/** "phone" while the element's tab pane (else the element) is narrower than 576 px. */
export function usePaneLayout(ref: RefObject<HTMLElement | null>): MessageLayout {
  return useWidthLayout(ref, paneOf);
}
