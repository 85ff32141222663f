import { describe, expect, it } from "vitest";
import type { DocIndexEntry } from "./documentsApi";
import {
  deleteCollectionText,
  fallbackDocList,
  keysToReveal,
  nextCollectionPosition,
  newDocPlacement,
  pagesLeftText,
  pagesMoveText,
  planMove,
  reorderFailedText,
} from "./docsScreenRules";

const doc = (id: string, fields: Partial<DocIndexEntry> = {}): DocIndexEntry => ({
  id,
  title: id,
  position: 1024,
  status: "draft",
  owner: "nw-alice",
  version_count: 1,
  updated_at_ms: 0,
  ...fields,
});

describe("nextCollectionPosition", () => {
  const col = (position: number) => ({
    id: `c${position}`,
    name: "",
    description: "",
    position,
    created_by: "",
  });
  it.each([
    [[], 1],
    [[col(1), col(5)], 6],
    [[col(3)], 4],
  ])("%#", (collections, expected) => {
    expect(nextCollectionPosition(collections)).toBe(expected);
  });
});

describe("newDocPlacement", () => {
  const index = [
    doc("a", { collection_id: "A", position: 1024 }),
    doc("b", { collection_id: "A", position: 4096 }),
    doc("p", { collection_id: "A", parent_id: "a", position: 1024 }),
  ];
  it.each([
    ["the top of Unfiled", "", "", null],
    ["last at the top of A", "A", "", { collection_id: "A", parent_id: "", position: 5120 }],
    ["last inside a", "A", "a", { collection_id: "A", parent_id: "a", position: 2048 }],
    ["the top of an empty B", "B", "", { collection_id: "B", parent_id: "", position: 1024 }],
  ])("%s", (_name, collection, parent, expected) => {
    expect(newDocPlacement(collection, parent, index)).toEqual(expected);
  });
});

describe("planMove", () => {
  it("puts the document between siblings at 1024 and 1025 and renumbers the others after it", () => {
    const index = [
      doc("x", { collection_id: "A", position: 1024 }),
      doc("y", { collection_id: "A", position: 1025 }),
      doc("m", { collection_id: "B", position: 1024 }),
    ];
    const writes = planMove(index[2]!, { collection: "A", parent: "", order: 1 }, index);
    expect(writes).toEqual([
      { id: "m", kind: "doc", fields: { collection_id: "A", parent_id: "", position: 2048 } },
      { id: "y", kind: "sibling", fields: { position: 3072 } },
    ]);
  });

  it("takes every page along, at any depth, when the collection changes", () => {
    const index = [
      doc("m", { collection_id: "A" }),
      doc("p1", { collection_id: "A", parent_id: "m" }),
      doc("p2", { collection_id: "A", parent_id: "p1" }),
      doc("other", { collection_id: "A" }),
    ];
    const writes = planMove(index[0]!, { collection: "B", parent: "", order: 0 }, index);
    expect(writes.map((w) => [w.id, w.kind, w.fields.collection_id])).toEqual([
      ["m", "doc", "B"],
      ["p1", "page", "B"],
      ["p2", "page", "B"],
    ]);
  });

  it.each([
    ["first", 0, 512],
    ["after the only sibling", 1, 2048],
  ])("in the same collection writes no page: %s", (_name, order, position) => {
    const index = [
      doc("s", { collection_id: "A", position: 1024 }),
      doc("m", { collection_id: "A", position: 4096 }),
      doc("p", { collection_id: "A", parent_id: "m" }),
    ];
    const writes = planMove(index[1]!, { collection: "A", parent: "", order }, index);
    expect(writes).toEqual([
      { id: "m", kind: "doc", fields: { collection_id: "A", parent_id: "", position } },
    ]);
  });
});

describe("fallbackDocList", () => {
  it("reads document rooms of the room list and leaves the rest", () => {
    const rooms = [
      { room_id: "general", name: "general", kind: { type: "channel" } },
      { room_id: "d1", name: "", kind: { type: "doc" }, last_activity_at: 50 },
      {
        room_id: "d2",
        name: "Plan",
        kind: { type: "doc", status: "approved", owner: "o", version_count: 3, updated_at_ms: 9 },
        last_activity_at: 50,
      },
    ];
    expect(fallbackDocList(rooms)).toEqual([
      {
        id: "d1",
        title: "Untitled",
        position: 0,
        status: "draft",
        owner: "",
        version_count: 0,
        updated_at_ms: 50,
      },
      {
        id: "d2",
        title: "Plan",
        position: 0,
        status: "approved",
        owner: "o",
        version_count: 3,
        updated_at_ms: 9,
      },
    ]);
  });
});

describe("keysToReveal", () => {
  it.each([
    ["a nested page", "c", ["c:A", "a", "b"]],
    ["a root", "a", ["c:A"]],
    ["an unfiled doc", "u", ["c:"]],
    ["an unknown doc", "zz", []],
  ])("%s", (_name, id, expected) => {
    const index = [
      doc("a", { collection_id: "A" }),
      doc("b", { collection_id: "A", parent_id: "a" }),
      doc("c", { collection_id: "A", parent_id: "b" }),
      doc("u"),
    ];
    expect(keysToReveal(id, index)).toEqual(expected);
  });
});

describe("texts", () => {
  it.each([
    [deleteCollectionText(0), "The collection is empty. Deleting it removes only the collection."],
    [
      deleteCollectionText(1),
      "It has 1 doc. Move it to another collection or to Unfiled first; deleting a collection never deletes docs.",
    ],
    [
      deleteCollectionText(2),
      "It has 2 docs. Move them to another collection or to Unfiled first; deleting a collection never deletes docs.",
    ],
    [pagesMoveText(1), "Its 1 page moves with it."],
    [pagesMoveText(3), "Its 3 pages move with it."],
    [
      reorderFailedText(1),
      "Moved, but 1 page beside it couldn't be reordered, so the order may differ from what you chose.",
    ],
    [
      pagesLeftText(1, "Unfiled"),
      "Moved, but 1 page inside it couldn't follow and stays in Unfiled.",
    ],
    [
      pagesLeftText(2, "Handbook"),
      "Moved, but 2 pages inside it couldn't follow and stay in Handbook.",
    ],
  ])("%s", (text, expected) => {
    expect(text).toBe(expected);
  });
});
