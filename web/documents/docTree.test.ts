import { describe, expect, it } from "vitest";
import type { DocCollection, DocIndexEntry } from "./documentsApi";
import {
  buildDocTree,
  computeSiblingPosition,
  docAncestors,
  docDescendants,
  docSiblings,
  keepUnchangedNodes,
  parentCandidates,
  type DocTreeGroup,
  type DocTreeNode,
} from "./docTree";

const doc = (
  id: string,
  place: Partial<Pick<DocIndexEntry, "collection_id" | "parent_id" | "position" | "title">> = {},
): DocIndexEntry => ({
  id,
  title: place.title ?? id,
  position: place.position ?? 1024,
  status: "draft",
  owner: "nw-alice",
  version_count: 1,
  updated_at_ms: 0,
  ...(place.collection_id ? { collection_id: place.collection_id } : {}),
  ...(place.parent_id ? { parent_id: place.parent_id } : {}),
});

const col = (id: string, position: number, name = id): DocCollection => ({
  id,
  name,
  description: "",
  position,
  created_by: "nw-alice",
});

const shape = (nodes: DocTreeNode[]): unknown =>
  nodes.map((n) => (n.children.length ? { [n.doc.id]: shape(n.children) } : n.doc.id));
const groups = (tree: DocTreeGroup[]) =>
  tree.map((g) => ({
    group: g.collection?.id ?? "unfiled",
    count: g.count,
    roots: shape(g.roots),
  }));

describe("buildDocTree", () => {
  it.each([
    {
      name: "pages under their parent, ties by title, Unfiled last",
      collections: [col("b", 2), col("a", 1)],
      documents: [
        doc("z", { collection_id: "a", title: "Zeta" }),
        doc("y", { collection_id: "a", title: "Alpha" }),
        doc("p", { collection_id: "a", parent_id: "z", position: 5 }),
        doc("q", { collection_id: "a", parent_id: "z", position: 1 }),
        doc("u"),
      ],
      expected: [
        { group: "a", count: 4, roots: ["y", { z: ["q", "p"] }] },
        { group: "b", count: 0, roots: [] },
        { group: "unfiled", count: 1, roots: ["u"] },
      ],
    },
    {
      name: "two documents naming each other are both roots",
      collections: [col("a", 1)],
      documents: [
        doc("x", { collection_id: "a", parent_id: "y", position: 1 }),
        doc("y", { collection_id: "a", parent_id: "x", position: 2 }),
      ],
      expected: [{ group: "a", count: 2, roots: ["x", "y"] }],
    },
    {
      name: "a parent in another collection or missing leaves a root",
      collections: [col("a", 1), col("b", 2)],
      documents: [
        doc("p", { collection_id: "a" }),
        doc("c", { collection_id: "b", parent_id: "p" }),
        doc("m", { collection_id: "b", parent_id: "gone", position: 2048 }),
      ],
      expected: [
        { group: "a", count: 1, roots: ["p"] },
        { group: "b", count: 2, roots: ["c", "m"] },
      ],
    },
    {
      name: "a deleted collection's documents fall to Unfiled; empty Unfiled is left out",
      collections: [col("a", 1)],
      documents: [doc("d", { collection_id: "deleted" })],
      expected: [
        { group: "a", count: 0, roots: [] },
        { group: "unfiled", count: 1, roots: ["d"] },
      ],
    },
    {
      name: "collections by position, then name",
      collections: [col("k2", 1, "Beta"), col("k1", 1, "Alpha")],
      documents: [],
      expected: [
        { group: "k1", count: 0, roots: [] },
        { group: "k2", count: 0, roots: [] },
      ],
    },
  ])("$name", ({ collections, documents, expected }) => {
    expect(groups(buildDocTree(collections, documents))).toEqual(expected);
  });
});

describe("computeSiblingPosition", () => {
  const spread = [
    { id: "a", position: 1024 },
    { id: "b", position: 2048 },
  ];
  const tight = [
    { id: "a", position: 1 },
    { id: "b", position: 2 },
  ];
  it.each([
    { name: "index 0", siblings: spread, index: 0, expected: { position: 512 } },
    { name: "index 1", siblings: spread, index: 1, expected: { position: 1536 } },
    { name: "index 2", siblings: spread, index: 2, expected: { position: 3072 } },
    { name: "index past the end", siblings: spread, index: 9, expected: { position: 3072 } },
    { name: "empty list", siblings: [], index: 0, expected: { position: 1024 } },
    {
      name: "no room between 1 and 2",
      siblings: tight,
      index: 1,
      expected: {
        position: 2048,
        renumber: [
          { id: "a", position: 1024 },
          { id: "n", position: 2048 },
          { id: "b", position: 3072 },
        ],
      },
    },
    {
      name: "before a sibling at 1",
      siblings: [{ id: "a", position: 1 }],
      index: 0,
      expected: {
        position: 1024,
        renumber: [
          { id: "n", position: 1024 },
          { id: "a", position: 2048 },
        ],
      },
    },
    {
      name: "moving to its own place",
      siblings: [...spread, { id: "n", position: 3072 }],
      index: 2,
      expected: { position: 3072 },
    },
    {
      name: "moving within its list skips itself",
      siblings: [
        { id: "n", position: 1024 },
        ...spread.map((s) => ({ ...s, position: s.position * 2 })),
      ],
      index: 1,
      expected: { position: 3072 },
    },
  ])("$name", ({ siblings, index, expected }) => {
    expect(computeSiblingPosition("n", siblings, index)).toEqual(expected);
  });
});

describe("ancestors, descendants, siblings and parent candidates", () => {
  const docs = [
    doc("root", { collection_id: "a", title: "Root" }),
    doc("mid", { collection_id: "a", parent_id: "root", title: "Mid" }),
    doc("leaf", { collection_id: "a", parent_id: "mid", title: "Leaf" }),
    doc("other", { collection_id: "a", title: "Another" }),
    doc("free", { title: "Free" }),
    doc("loop1", { parent_id: "loop2" }),
    doc("loop2", { parent_id: "loop3" }),
    doc("loop3", { parent_id: "loop1" }),
  ];
  const ids = (list: DocIndexEntry[]) => list.map((d) => d.id);

  it.each([
    { id: "leaf", expected: ["root", "mid"] },
    { id: "root", expected: [] },
    { id: "loop1", expected: ["loop3", "loop2"] },
  ])("docAncestors of $id", ({ id, expected }) => {
    expect(ids(docAncestors(id, docs))).toEqual(expected);
  });

  it("docDescendants stops on loops and excludes the document", () => {
    expect([...docDescendants("root", docs)].sort()).toEqual(["leaf", "mid"]);
    expect([...docDescendants("loop1", docs)].sort()).toEqual(["loop2", "loop3"]);
  });

  it.each([
    { parent: null, collection: "a", expected: ["other", "root"] },
    { parent: "root", collection: "ignored", expected: ["mid"] },
    { parent: undefined, collection: null, expected: ["free"] },
  ])("docSiblings under $parent in $collection", ({ parent, collection, expected }) => {
    expect(ids(docSiblings(parent, collection, docs)).filter((i) => !i.startsWith("loop"))).toEqual(
      expected,
    );
  });

  it.each([
    { id: "root", collection: "a", expected: ["other"] },
    { id: "leaf", collection: "a", expected: ["other", "mid", "root"] },
    { id: null, collection: "a", expected: ["other", "leaf", "mid", "root"] },
  ])("parentCandidates of $id", ({ id, collection, expected }) => {
    expect(ids(parentCandidates(id, collection, docs))).toEqual(expected);
  });
});

describe("keepUnchangedNodes", () => {
  const entry = (id: string, fields: Partial<DocIndexEntry> = {}): DocIndexEntry => ({
    id,
    title: id,
    position: 1024,
    status: "draft",
    owner: "o",
    version_count: 1,
    updated_at_ms: 0,
    collection_id: "c",
    ...fields,
  });
  const col = { id: "c", name: "C", description: "", position: 1, created_by: "o" };
  const read = (docs: DocIndexEntry[]) =>
    buildDocTree(
      [{ ...col }],
      docs.map((d) => ({ ...d })),
    );
  const docs = [entry("a"), entry("b", { parent_id: "a" }), entry("x", { position: 2048 })];

  it.each([
    ["nothing changed", docs, { group: true, a: true, b: true, x: true }],
    [
      "a page's title changed",
      [docs[0]!, { ...docs[1]!, title: "B2" }, docs[2]!],
      { group: false, a: false, b: false, x: true },
    ],
    [
      "a root's status changed",
      [docs[0]!, docs[1]!, { ...docs[2]!, status: "approved" as const }],
      { group: false, a: true, b: true, x: false },
    ],
  ])("%s", (_name, nextDocs, kept) => {
    const before = read(docs);
    const after = keepUnchangedNodes(before, read(nextDocs));
    const [a, x] = after[0]!.roots;
    expect({
      group: after[0] === before[0],
      a: a === before[0]!.roots[0],
      b: a!.children[0] === before[0]!.roots[0]!.children[0],
      x: x === before[0]!.roots[1],
    }).toEqual(kept);
  });
});
