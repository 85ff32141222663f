// The "/" block menu's state: open while the text before the caret is a
// slash (at the start or after a blank) and what was typed after it,
// outside code; Escape closes it until the slash is typed again.

import { Extension } from "@tiptap/core";
import { Plugin, PluginKey, type EditorState } from "@tiptap/pm/state";

export interface SlashState {
  open: boolean;
  /** The slash's position. */
  from: number;
  to: number;
  query: string;
}

const CLOSED: SlashState = { open: false, from: 0, to: 0, query: "" };
const TRIGGER = /(?:^|\s)\/([^\s/]*)$/;

export const slashKey = new PluginKey<SlashState & { dismissed: number | null }>("slashCommands");

export interface SlashStorage {
  /** The menu's key handler while it is shown. */
  onKey: ((key: string) => boolean) | null;
}

declare module "@tiptap/core" {
  interface Storage {
    slashCommands: SlashStorage;
  }
}

function findSlash(state: EditorState): SlashState {
  const { selection } = state;
  if (!selection.empty) return CLOSED;
  const $from = selection.$from;
  if ($from.parent.type.spec.code || $from.marks().some((m) => m.type.spec.code)) return CLOSED;
  const before = $from.parent.textBetween(0, $from.parentOffset, undefined, "\ufffc");
  const match = TRIGGER.exec(before);
  if (!match) return CLOSED;
  const query = match[1]!;
  return { open: true, from: $from.pos - query.length - 1, to: $from.pos, query };
}

export function slashStateOf(state: EditorState): SlashState {
  const value = slashKey.getState(state);
  if (!value || !value.open) return CLOSED;
  return value;
}

export const SlashCommands = Extension.create<Record<string, never>, SlashStorage>({
  name: "slashCommands",

  addStorage() {
    return { onKey: null };
  },

  addProseMirrorPlugins() {
    const storage = this.storage;
    return [
      new Plugin({
        key: slashKey,
        state: {
          init: () => ({ ...CLOSED, dismissed: null as number | null }),
          apply: (tr, previous, _old, state) => {
            const found = findSlash(state);
            let dismissed: number | null = previous.dismissed;
            if (tr.getMeta(slashKey) === "dismiss") dismissed = found.open ? found.from : null;
            else if (dismissed !== null) dismissed = tr.mapping.map(dismissed);
            if (!found.open || dismissed === found.from) return { ...CLOSED, dismissed };
            return { ...found, dismissed: null };
          },
        },
        props: {
          handleKeyDown: (view, event) => {
            if (!slashStateOf(view.state).open || !storage.onKey) return false;
            if (!["ArrowDown", "ArrowUp", "Enter", "Escape"].includes(event.key)) return false;
            return storage.onKey(event.key);
          },
        },
      }),
    ];
  },
});
