// The document tree and sibling order: groups by collection (Unfiled last),
// pages under their parent document, positions spread DOC_POSITION_GAP apart.

import type { DocCollection, DocIndexEntry } from "./documentsApi";

export const DOC_POSITION_GAP = 1024;

export interface DocTreeNode {
  doc: DocIndexEntry;
  children: DocTreeNode[];
}

export interface DocTreeGroup {
  /** Null for the Unfiled group. */
  collection: DocCollection | null;
  roots: DocTreeNode[];
  /** Documents filed in the group, nested ones included. */
  count: number;
}

const byLocale = (a: string, b: string) => a.localeCompare(b);

const byPositionThenTitle = (a: DocIndexEntry, b: DocIndexEntry) =>
  a.position - b.position || byLocale(a.title, b.title);

export function docsById(documents: readonly DocIndexEntry[]): Map<string, DocIndexEntry> {
  return new Map(documents.map((d) => [d.id, d]));
}

/** True when making `parent` the parent of `id` closes a loop. */
function closesCycle(id: string, parent: string, byId: Map<string, DocIndexEntry>): boolean {
  const seen = new Set<string>();
  let at: string | undefined = parent;
  while (at !== undefined && !seen.has(at)) {
    if (at === id) return true;
    seen.add(at);
    at = byId.get(at)?.parent_id;
  }
  return false;
}

function sortNodes(nodes: DocTreeNode[]): void {
  nodes.sort((a, b) => byPositionThenTitle(a.doc, b.doc));
  for (const node of nodes) sortNodes(node.children);
}

export function buildDocTree(
  collections: readonly DocCollection[],
  documents: readonly DocIndexEntry[],
): DocTreeGroup[] {
  const known = new Set(collections.map((c) => c.id));
  const groupKey = (d: DocIndexEntry) =>
    d.collection_id !== undefined && known.has(d.collection_id) ? d.collection_id : "";
  const groups = new Map<string, DocTreeGroup>();
  for (const collection of collections)
    groups.set(collection.id, { collection, roots: [], count: 0 });
  const unfiled: DocTreeGroup = { collection: null, roots: [], count: 0 };
  groups.set("", unfiled);

  const byId = docsById(documents);
  const nodes = new Map(documents.map((d) => [d.id, { doc: d, children: [] } as DocTreeNode]));
  for (const doc of documents) {
    const group = groups.get(groupKey(doc))!;
    group.count += 1;
    const node = nodes.get(doc.id)!;
    const parentId = doc.parent_id;
    const parent = parentId !== undefined ? nodes.get(parentId) : undefined;
    if (
      parent &&
      parent !== node &&
      groupKey(parent.doc) === groupKey(doc) &&
      !closesCycle(doc.id, parentId!, byId)
    ) {
      parent.children.push(node);
    } else {
      group.roots.push(node);
    }
  }

  const ordered = [...collections]
    .sort((a, b) => a.position - b.position || byLocale(a.name, b.name))
    .map((c) => groups.get(c.id)!);
  if (unfiled.count > 0) ordered.push(unfiled);
  for (const group of ordered) sortNodes(group.roots);
  return ordered;
}

/** The ancestors of a document, root first; stops at a missing or repeated parent. */
export function docAncestors(
  id: string,
  documents: readonly DocIndexEntry[],
  byId: Map<string, DocIndexEntry> = docsById(documents),
): DocIndexEntry[] {
  const chain: DocIndexEntry[] = [];
  const seen = new Set<string>([id]);
  let parentId = byId.get(id)?.parent_id;
  while (parentId !== undefined && !seen.has(parentId)) {
    const parent = byId.get(parentId);
    if (!parent) break;
    seen.add(parentId);
    chain.push(parent);
    parentId = parent.parent_id;
  }
  return chain.reverse();
}

export function docChildren(
  parentId: string,
  documents: readonly DocIndexEntry[],
): DocIndexEntry[] {
  return documents.filter((d) => d.parent_id === parentId).sort(byPositionThenTitle);
}

/** The ids below a document at any depth, itself excluded. */
export function docDescendants(id: string, documents: readonly DocIndexEntry[]): Set<string> {
  const below = new Set<string>();
  const queue = [id];
  while (queue.length > 0) {
    const at = queue.shift()!;
    for (const d of documents) {
      if (d.parent_id === at && d.id !== id && !below.has(d.id)) {
        below.add(d.id);
        queue.push(d.id);
      }
    }
  }
  return below;
}

export function docSiblings(
  parentId: string | null | undefined,
  collectionId: string | null | undefined,
  documents: readonly DocIndexEntry[],
): DocIndexEntry[] {
  const parent = parentId || null;
  const collection = collectionId || null;
  return documents
    .filter((d) =>
      parent !== null
        ? d.parent_id === parent
        : (d.parent_id ?? null) === null && (d.collection_id ?? null) === collection,
    )
    .sort(byPositionThenTitle);
}

/** The documents of a collection that may become a document's parent, by title. */
export function parentCandidates(
  id: string | null | undefined,
  collectionId: string | null | undefined,
  documents: readonly DocIndexEntry[],
): DocIndexEntry[] {
  const collection = collectionId || null;
  const excluded = id ? docDescendants(id, documents) : new Set<string>();
  if (id) excluded.add(id);
  return documents
    .filter((d) => (d.collection_id ?? null) === collection && !excluded.has(d.id))
    .sort((a, b) => byLocale(a.title, b.title));
}

export interface SiblingPosition {
  position: number;
  /** When the siblings had to be numbered afresh: every entry whose position changes, the document included. */
  renumber?: { id: string; position: number }[];
}

export function computeSiblingPosition(
  id: string,
  siblings: readonly Pick<DocIndexEntry, "id" | "position">[],
  index: number,
): SiblingPosition {
  const G = DOC_POSITION_GAP;
  const others = siblings.filter((s) => s.id !== id);
  const at = Math.max(0, Math.min(index, others.length));
  const before = at > 0 ? others[at - 1]!.position : null;
  const after = at < others.length ? others[at]!.position : null;
  if (after === null) return { position: before === null ? G : before + G };
  if (before === null && after >= 2) return { position: Math.floor(after / 2) };
  if (before !== null && after - before >= 2)
    return { position: before + Math.floor((after - before) / 2) };

  const ids = others.map((s) => s.id);
  ids.splice(at, 0, id);
  const old = new Map(others.map((s) => [s.id, s.position]));
  const renumber = ids
    .map((sid, i) => ({ id: sid, position: (i + 1) * G }))
    .filter((e) => e.id === id || old.get(e.id) !== e.position);
  return { position: (at + 1) * G, renumber };
}

const sameEntry = (a: DocIndexEntry, b: DocIndexEntry) =>
  a.id === b.id &&
  a.title === b.title &&
  a.status === b.status &&
  a.position === b.position &&
  a.owner === b.owner &&
  a.collection_id === b.collection_id &&
  a.parent_id === b.parent_id &&
  a.version_count === b.version_count &&
  a.updated_at_ms === b.updated_at_ms;

const sameCollection = (a: DocCollection | null, b: DocCollection | null) =>
  a === b ||
  (a !== null &&
    b !== null &&
    a.id === b.id &&
    a.name === b.name &&
    a.description === b.description &&
    a.position === b.position &&
    a.created_by === b.created_by);

/**
 * The new tree with every node and group that did not change replaced by
 * its object in the previous tree, so that a view can skip what is the same
 * after a fresh read of the index.
 */
export function keepUnchangedNodes(
  previous: readonly DocTreeGroup[] | null,
  next: DocTreeGroup[],
): DocTreeGroup[] {
  if (!previous) return next;
  const oldNodes = new Map<string, DocTreeNode>();
  const collect = (nodes: readonly DocTreeNode[]) => {
    for (const node of nodes) {
      oldNodes.set(node.doc.id, node);
      collect(node.children);
    }
  };
  for (const group of previous) collect(group.roots);
  const sameList = <T>(a: readonly T[], b: readonly T[]) =>
    a.length === b.length && a.every((item, i) => item === b[i]);
  const keep = (node: DocTreeNode): DocTreeNode => {
    const children = node.children.map(keep);
    const old = oldNodes.get(node.doc.id);
    if (old && sameEntry(old.doc, node.doc) && sameList(old.children, children)) return old;
    return sameList(node.children, children) ? node : { doc: node.doc, children };
  };
  const oldGroups = new Map(previous.map((g) => [g.collection?.id ?? "", g]));
  return next.map((group) => {
    const roots = group.roots.map(keep);
    const old = oldGroups.get(group.collection?.id ?? "");
    if (
      old &&
      old.count === group.count &&
      sameCollection(old.collection, group.collection) &&
      sameList(old.roots, roots)
    )
      return old;
    return { ...group, roots };
  });
}
