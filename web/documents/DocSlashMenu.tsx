// The "/" block menu: the blocks whose title holds the typed text, chosen
// with the arrow keys or the mouse, placed under the caret (above it when
// there is little room below).

import type { Editor } from "@tiptap/core";
import { useEditorState } from "@tiptap/react";
import { useEffect, useLayoutEffect, useRef, useState } from "react";
import { getUiZoom } from "../dashboard/getUiZoom";
import { Portal } from "../ui/Portal";
import { cx } from "../ui/styleClasses";
import { slashItems, type DocBlockItem } from "./docBlockItems";
import { slashKey, slashStateOf } from "./slashCommands";

const MENU_GAP = 6;
const ROOM_BELOW = 340;
const RIGHT_MARGIN = 240;

function useViewportTick(active: boolean): number {
  const [tick, setTick] = useState(0);
  useEffect(() => {
    if (!active) return;
    const bump = () => setTick((t) => t + 1);
    window.addEventListener("scroll", bump, true);
    window.addEventListener("resize", bump);
    return () => {
      window.removeEventListener("scroll", bump, true);
      window.removeEventListener("resize", bump);
    };
  }, [active]);
  return tick;
}

export function DocSlashMenu({ editor }: { editor: Editor }) {
  const slash = useEditorState({ editor, selector: (s) => slashStateOf(s.editor.state) });
  const withUploads = editor.storage.image?.uploads != null;
  const items = slash.open && editor.isEditable ? slashItems(slash.query, withUploads) : [];
  // The choice belongs to the query it was made for: a new query starts at the first item.
  const [picked, setPicked] = useState({ key: "", index: 0 });
  const key = `${slash.from}:${slash.query}`;
  const choice = picked.key === key ? picked.index : 0;
  const setChoice = (index: number) => setPicked({ key, index });
  const tick = useViewportTick(items.length > 0);
  const [place, setPlace] = useState<{ left: number; top?: number; bottom?: number } | null>(null);
  const latest = useRef({ choice, key, withUploads });
  latest.current = { choice, key, withUploads };

  const runItem = (item: DocBlockItem) => {
    const { from, to } = slashStateOf(editor.state);
    editor.chain().focus().deleteRange({ from, to }).run();
    item.run(editor);
  };

  // Keys are read against the editor's state at the moment they arrive, so
  // typing ahead of a render never runs an item of an older query.
  useEffect(() => {
    const storage = editor.storage.slashCommands as typeof editor.storage.slashCommands | undefined;
    if (!storage) return;
    storage.onKey = (pressed) => {
      const now = slashStateOf(editor.state);
      const list = now.open ? slashItems(now.query, latest.current.withUploads) : [];
      if (list.length === 0) return false;
      const nowKey = `${now.from}:${now.query}`;
      const index = latest.current.key === nowKey ? latest.current.choice : 0;
      const move = (to: number) => setPicked({ key: nowKey, index: to });
      if (pressed === "ArrowDown") move((index + 1) % list.length);
      else if (pressed === "ArrowUp") move((index - 1 + list.length) % list.length);
      else if (pressed === "Enter") {
        const { from, to } = now;
        editor.chain().focus().deleteRange({ from, to }).run();
        list[Math.min(index, list.length - 1)]!.run(editor);
      } else editor.view.dispatch(editor.state.tr.setMeta(slashKey, "dismiss"));
      return true;
    };
    return () => {
      storage.onKey = null;
    };
  }, [editor]);

  useLayoutEffect(() => {
    if (items.length === 0 || editor.isDestroyed) {
      setPlace(null);
      return;
    }
    const zoom = getUiZoom();
    const caret = editor.view.coordsAtPos(slash.to);
    const left = Math.min(caret.left, window.innerWidth - RIGHT_MARGIN) / zoom;
    const below = window.innerHeight - caret.bottom;
    setPlace(
      below < ROOM_BELOW
        ? { left, bottom: (window.innerHeight - caret.top + MENU_GAP) / zoom }
        : { left, top: (caret.bottom + MENU_GAP) / zoom },
    );
  }, [items.length, slash.to, tick, editor]);

  if (items.length === 0 || !place) return null;
  return (
    <Portal>
      <ul
        role="listbox"
        aria-label="Blocks"
        className="fixed z-50 w-[14rem] max-h-[320px] overflow-y-auto rounded-lg border border-line bg-surface p-1 shadow-lg"
        style={place}
      >
        {items.map((item, i) => (
          <li
            key={item.id}
            role="option"
            aria-selected={i === choice}
            onMouseEnter={() => setChoice(i)}
            onMouseDown={(e) => e.preventDefault()}
            onClick={() => runItem(item)}
            className={cx(
              "cursor-pointer rounded-md px-2 py-1 text-sm",
              i === choice ? "bg-accent/15 text-ink" : "text-ink-2",
            )}
          >
            {item.title}
          </li>
        ))}
      </ul>
    </Portal>
  );
}
