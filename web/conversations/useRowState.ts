// What a message row derives from its entry: whether it is new, its time,
// its text and tap reply, its files, and whether it folds.

import { useMemo, useState } from "react";
import { fileParts, type FileRef } from "../core/attachmentRules";
import type { Entry } from "../core/entry";
import { FreshnessTracker, rowKey, textLength } from "./messagePartsRules";
import { rowTime } from "./NoticeLine";
import { entryText } from "./plainText";
import { parseWaBlock, stripTapMarker, waReplyOf, type WaReply } from "./waBlock";

const freshness = new FreshnessTracker();

export interface RowState {
  fresh: boolean;
  time: string;
  waReply: WaReply | null;
  text: string;
  files: FileRef[];
  waChips: boolean;
  length: { lines: number; long: boolean };
  expanded: boolean;
  setExpanded: (expanded: boolean) => void;
  folded: boolean;
}

export function useRowState(entry: Entry, highlighted: boolean, whatsApp: boolean): RowState {
  const [fresh] = useState(() => freshness.isFresh(rowKey(entry), entry.timestamp_ms, Date.now()));
  const [expanded, setExpanded] = useState(false);
  const derived = useMemo(() => {
    const waReply = waReplyOf(entry.payload?.parts);
    const raw = entryText(entry);
    const text = waReply ? stripTapMarker(raw) : raw;
    const files = fileParts(entry);
    const waChips = whatsApp && files.length === 0;
    const wa = waChips ? parseWaBlock(text) : null;
    const length = textLength(wa?.ok ? wa.body : text);
    return { waReply, text, files, waChips, length, time: rowTime(entry.timestamp_ms) };
  }, [entry, whatsApp]);
  return {
    ...derived,
    fresh,
    expanded,
    setExpanded,
    folded: derived.length.long && !expanded && !highlighted,
  };
}
