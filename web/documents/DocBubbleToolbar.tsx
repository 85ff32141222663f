// The floating toolbar over a selection (screens at least 640 px wide):
// the compact formatting toolbar with the link control, and the table
// toolbar inside a table; above the selection, or below it near the top.

import type { Editor } from "@tiptap/core";
import { TextSelection } from "@tiptap/pm/state";
import { useEffect, useLayoutEffect, useRef, useState } from "react";
import { getUiZoom } from "../dashboard/getUiZoom";
import { Portal } from "../ui/Portal";
import {
  DOC_LINK_EVENT,
  DocFormattingToolbar,
  DocTableToolbar,
  useEditorTick,
} from "./DocFormattingToolbar";

const MIN_WIDTH = 640;
const TOP_ROOM = 96;
const GAP = 8;

interface Place {
  left: number;
  top: number;
  below: boolean;
}

function shouldShow(editor: Editor, pressedOutside: boolean, barFocused: boolean): boolean {
  const { selection } = editor.state;
  if (!editor.isEditable || pressedOutside || !(selection instanceof TextSelection)) return false;
  if (!editor.view.hasFocus() && !barFocused) return false;
  if (editor.isActive("codeBlock")) return false;
  return !selection.empty || editor.isActive("table");
}

export function DocBubbleToolbar({ editor }: { editor: Editor }) {
  useEditorTick(editor);
  const bar = useRef<HTMLDivElement>(null);
  const [wide, setWide] = useState(() => window.matchMedia(`(min-width: ${MIN_WIDTH}px)`).matches);
  const [pressedOutside, setPressedOutside] = useState(false);
  const [barFocused, setBarFocused] = useState(false);
  const [, setTick] = useState(0);
  const [shift, setShift] = useState(0);

  useEffect(() => {
    const query = window.matchMedia(`(min-width: ${MIN_WIDTH}px)`);
    const onChange = () => setWide(query.matches);
    query.addEventListener("change", onChange);
    const bump = () => setTick((t) => t + 1);
    const later = () => setTimeout(bump, 0);
    const onDown = (e: MouseEvent) => {
      if (!bar.current?.contains(e.target as Node)) setPressedOutside(true);
    };
    const onUp = () => {
      setPressedOutside(false);
      bump();
    };
    const onLink = () => {
      if (!editor.state.selection.empty) bump();
    };
    window.addEventListener("scroll", bump, true);
    window.addEventListener("resize", bump);
    window.addEventListener("mousedown", onDown, true);
    window.addEventListener("mouseup", onUp, true);
    window.addEventListener(DOC_LINK_EVENT, onLink);
    editor.on("focus", bump);
    editor.on("blur", later);
    return () => {
      query.removeEventListener("change", onChange);
      window.removeEventListener("scroll", bump, true);
      window.removeEventListener("resize", bump);
      window.removeEventListener("mousedown", onDown, true);
      window.removeEventListener("mouseup", onUp, true);
      window.removeEventListener(DOC_LINK_EVENT, onLink);
      editor.off("focus", bump);
      editor.off("blur", later);
    };
  }, [editor]);

  const show = wide && !editor.isDestroyed && shouldShow(editor, pressedOutside, barFocused);
  let place: Place | null = null;
  if (show) {
    const zoom = getUiZoom();
    const { from, to } = editor.state.selection;
    const start = editor.view.coordsAtPos(from);
    const end = editor.view.coordsAtPos(to);
    const top = Math.min(start.top, end.top);
    const bottom = Math.max(start.bottom, end.bottom);
    if (bottom >= 0 && top <= window.innerHeight) {
      const below = top < TOP_ROOM;
      const center = (Math.min(start.left, end.left) + Math.max(start.right, end.right)) / 2;
      place = {
        left: center / zoom,
        top: (below ? bottom + GAP : top - GAP) / zoom,
        below,
      };
    }
  }

  useLayoutEffect(() => {
    const el = bar.current;
    if (!el || !place) return;
    const rect = el.getBoundingClientRect();
    const zoom = getUiZoom();
    const maxRight = window.innerWidth / zoom - GAP;
    const left = rect.left / zoom - shift;
    const right = left + rect.width / zoom;
    const next = Math.round(left < GAP ? GAP - left : right > maxRight ? maxRight - right : 0);
    if (next !== shift) setShift(next);
  });

  if (!place) return null;
  const empty = editor.state.selection.empty;
  const inTable = editor.isActive("table");
  return (
    <Portal>
      <div
        ref={bar}
        data-bubble-toolbar=""
        onFocus={() => setBarFocused(true)}
        onBlur={(e) => {
          // Focus moving between the bar's own controls keeps it up.
          if (!bar.current?.contains(e.relatedTarget as Node | null)) setBarFocused(false);
        }}
        className="fixed z-40 flex items-center gap-2 rounded-lg border border-line bg-surface px-1.5 py-1 shadow-lg"
        style={{
          left: place.left + shift,
          top: place.top,
          transform: `translate(-50%, ${place.below ? "0" : "-100%"})`,
        }}
      >
        {!empty && <DocFormattingToolbar editor={editor} compact />}
        {inTable && <DocTableToolbar editor={editor} />}
      </div>
    </Portal>
  );
}
