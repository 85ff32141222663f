// The rules of the Documents screen: the fallback list from the room list,
// the tree's keys and indents, the home's recent documents, the positions
// of new collections and documents, and the writes and texts of a move.

import { roomKindOf, type RoomLike as CoreRoomLike } from "../core/roomRecords";
import type { DocCollection, DocIndexEntry, DocStatus } from "./documentsApi";
import {
  computeSiblingPosition,
  docAncestors,
  docDescendants,
  docsById,
  docSiblings,
} from "./docTree";

/** The tree's open-state key of a group ("c:" alone for Unfiled). */
export const groupKey = (collection: string | null | undefined): string => `c:${collection ?? ""}`;

export const nodeIndent = (depth: number): number => 4 + 14 * depth;

/** The keys to open so that a document shows: its group and all its ancestors. */
export function keysToReveal(id: string, index: readonly DocIndexEntry[]): string[] {
  const byId = docsById(index);
  const doc = byId.get(id);
  if (!doc) return [];
  return [groupKey(doc.collection_id), ...docAncestors(id, index, byId).map((d) => d.id)];
}

interface RoomLike extends CoreRoomLike {
  last_activity_at?: number | null;
}

const STATUSES: readonly DocStatus[] = ["draft", "in_review", "approved", "archived"];

/** The document rooms of the room list as index entries, for when the index is unavailable. */
export function fallbackDocList(rooms: readonly RoomLike[]): DocIndexEntry[] {
  const out: DocIndexEntry[] = [];
  for (const room of rooms) {
    const id = room.room_id ?? room.id;
    if (!id || roomKindOf(room) !== "doc") continue;
    const kind = room.kind ?? {};
    const num = (v: unknown): number | undefined =>
      typeof v === "number" && Number.isFinite(v) ? v : undefined;
    out.push({
      id,
      title: room.name || "Untitled",
      position: 0,
      status: STATUSES.find((s) => s === kind.status) ?? "draft",
      owner: typeof kind.owner === "string" ? kind.owner : "",
      version_count: num(kind.version_count) ?? 0,
      updated_at_ms: num(kind.updated_at_ms) ?? num(room.last_activity_at) ?? 0,
    });
  }
  return out;
}

/** The most recently updated documents; all of them without a limit. */
export function recentDocs(docs: readonly DocIndexEntry[], limit?: number): DocIndexEntry[] {
  const sorted = [...docs].sort((a, b) => b.updated_at_ms - a.updated_at_ms);
  return limit === undefined ? sorted : sorted.slice(0, limit);
}

export const nextCollectionPosition = (collections: readonly DocCollection[]): number =>
  collections.reduce((high, c) => Math.max(high, c.position), 0) + 1;

const plural = (n: number, one: string, many: string) => (n === 1 ? one : many);

export function deleteCollectionText(count: number): string {
  if (count === 0) return "The collection is empty. Deleting it removes only the collection.";
  return `It has ${count} ${plural(count, "doc", "docs")}. Move ${plural(count, "it", "them")} to another collection or to Unfiled first; deleting a collection never deletes docs.`;
}

/** The documents of a collection as paths ("A / B / C"), sorted by path. */
export function docPaths(
  docs: readonly DocIndexEntry[],
  index: readonly DocIndexEntry[],
): { doc: DocIndexEntry; path: string }[] {
  const byId = docsById(index);
  return docs
    .map((doc) => ({
      doc,
      path: [...docAncestors(doc.id, index, byId), doc].map((d) => d.title).join(" / "),
    }))
    .sort((a, b) => a.path.localeCompare(b.path));
}

/** Where a new document goes: last among its siblings, or nowhere for the top of Unfiled. */
export function newDocPlacement(
  collection: string,
  parent: string,
  index: readonly DocIndexEntry[],
): { collection_id: string; parent_id: string; position: number } | null {
  if (collection === "" && parent === "") return null;
  const siblings = docSiblings(parent, collection, index);
  const { position } = computeSiblingPosition("", siblings, Number.MAX_SAFE_INTEGER);
  return { collection_id: collection, parent_id: parent, position };
}

export interface MoveChoice {
  collection: string;
  parent: string;
  /** 0 = first, k = after the k-th sibling. */
  order: number;
}

/** The siblings at the destination, the document left out: the "After <title>" choices. */
export const moveSiblings = (
  id: string,
  collection: string,
  parent: string,
  index: readonly DocIndexEntry[],
): DocIndexEntry[] => docSiblings(parent, collection, index).filter((d) => d.id !== id);

/** The order preselected: the document's current place among the destination siblings, else last. */
export function initialMoveOrder(
  doc: DocIndexEntry,
  collection: string,
  parent: string,
  index: readonly DocIndexEntry[],
): number {
  const all = docSiblings(parent, collection, index);
  const at = all.findIndex((d) => d.id === doc.id);
  return at === -1 ? all.length : at;
}

export interface MoveWrite {
  id: string;
  fields: { collection_id?: string; parent_id?: string; position?: number };
  kind: "doc" | "sibling" | "page";
}

/**
 * The writes of a move, in order: the document, then every other sibling
 * whose position was renumbered, then (when the collection changes) every
 * page below the document with the new collection.
 */
export function planMove(
  doc: DocIndexEntry,
  choice: MoveChoice,
  index: readonly DocIndexEntry[],
): MoveWrite[] {
  const siblings = moveSiblings(doc.id, choice.collection, choice.parent, index);
  const placed = computeSiblingPosition(doc.id, siblings, choice.order);
  const writes: MoveWrite[] = [
    {
      id: doc.id,
      kind: "doc",
      fields: {
        collection_id: choice.collection,
        parent_id: choice.parent,
        position: placed.position,
      },
    },
  ];
  for (const r of placed.renumber ?? [])
    if (r.id !== doc.id)
      writes.push({ id: r.id, kind: "sibling", fields: { position: r.position } });
  if ((doc.collection_id ?? "") !== choice.collection) {
    const below = docDescendants(doc.id, index);
    for (const d of index)
      if (below.has(d.id))
        writes.push({ id: d.id, kind: "page", fields: { collection_id: choice.collection } });
  }
  return writes;
}

export function pagesMoveText(pages: number): string {
  return `Its ${pages} ${plural(pages, "page moves", "pages move")} with it.`;
}

export function reorderFailedText(count: number): string {
  return `Moved, but ${count} ${plural(count, "page beside it", "pages beside it")} couldn't be reordered, so the order may differ from what you chose.`;
}

export function pagesLeftText(count: number, oldCollection: string): string {
  return `Moved, but ${count} ${plural(count, "page inside it couldn't follow and stays", "pages inside it couldn't follow and stay")} in ${oldCollection}.`;
}
