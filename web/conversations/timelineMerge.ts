// The timeline's list merges: a fetched range laid over the shown list, and
// the union of a fetched page with a remembered window. Lists are sorted by
// `global_index`; pending entries (index above 10^12) sit at the end.

import type { Entry } from "../core/entry";
import { isPendingIndex } from "../core/roomSync";

const byIndex = (a: Entry, b: Entry) => a.global_index - b.global_index;

const messageIdOf = (entry: Entry): string | undefined => {
  const id = entry.payload?.message_id;
  return typeof id === "string" && id !== "" ? id : undefined;
};

/** The entries of a page answer that have the shape of an entry, sorted. */
export function readPageEntries(value: unknown): Entry[] {
  if (!Array.isArray(value)) return [];
  const entries = value.filter(
    (e): e is Entry =>
      typeof e === "object" &&
      e !== null &&
      typeof (e as Entry).global_index === "number" &&
      Number.isFinite((e as Entry).global_index) &&
      typeof (e as Entry).sender === "string" &&
      typeof (e as Entry).payload === "object" &&
      (e as Entry).payload !== null,
  );
  return entries.sort(byIndex);
}

function fetchedIds(fetched: readonly Entry[]): Set<string> {
  const ids = new Set<string>();
  for (const entry of fetched) {
    const id = messageIdOf(entry);
    if (id !== undefined) ids.add(id);
  }
  return ids;
}

function combine(
  fetched: readonly Entry[],
  current: readonly Entry[],
  keepConfirmed: (entry: Entry) => boolean,
): Entry[] {
  const indexes = new Set(fetched.map((e) => e.global_index));
  const ids = fetchedIds(fetched);
  const out = [...fetched];
  for (const entry of current) {
    if (indexes.has(entry.global_index)) continue;
    if (isPendingIndex(entry.global_index)) {
      const id = messageIdOf(entry);
      if (id === undefined || !ids.has(id)) out.push(entry);
    } else if (keepConfirmed(entry)) out.push(entry);
  }
  return out.sort(byIndex);
}

/**
 * The fetched range over the shown list, up to `bound` (the last index the
 * fetch covers): confirmed entries at or below the bound that the fetch
 * lacks are dropped, newer ones (live arrivals) stay, and pending entries
 * stay unless a fetched entry carries their message id.
 */
export function mergeFetched(
  fetched: readonly Entry[],
  current: readonly Entry[],
  bound: number,
): Entry[] {
  return combine(fetched, current, (entry) => entry.global_index > bound);
}

/** The fetched entries plus every shown entry not among them (confirmed pending twins aside). */
export function unionMerge(fetched: readonly Entry[], current: readonly Entry[]): Entry[] {
  return combine(fetched, current, () => true);
}

/**
 * Whether a newest page joins a remembered list without a gap: its first
 * index is at or below the top of what is known to be gap-free there (the
 * remembered window's last index when known; else the last confirmed entry
 * held).
 */
export function pageReaches(
  page: readonly Entry[],
  current: readonly Entry[],
  windowTop?: number,
): boolean {
  const first = page[0];
  const top = windowTop ?? lastConfirmed(current)?.global_index;
  return first !== undefined && top !== undefined && first.global_index <= top;
}

/** The newest entry of the list that the server has confirmed. */
export function lastConfirmed(list: readonly Entry[]): Entry | undefined {
  for (let i = list.length - 1; i >= 0; i -= 1) {
    if (!isPendingIndex(list[i]!.global_index)) return list[i];
  }
  return undefined;
}
