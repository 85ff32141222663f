// The document tree benchmark's page: an index of 2,000 documents in 20
// collections, nested up to five deep, drawn by the Documents column's tree
// with every group and node open, and, as the baseline, a flat list of the
// same 2,000 links in one plain React component. Each is timed from the
// render to the page laid out (the frame's paint follows untimed, so frame
// boundaries do not round the times), and for the update after one title
// changes in a freshly read index.

import { flushSync } from "react-dom";
import { createRoot, type Root } from "react-dom/client";
import { MemoryRouter } from "react-router";
import "../../web/ui/styles.css";
import type { DocCollection, DocIndex, DocIndexEntry } from "../../web/documents/documentsApi";
import { DocsTree } from "../../web/documents/DocsTree";
import { groupKey } from "../../web/documents/docsScreenRules";
import { buildDocTree, keepUnchangedNodes, type DocTreeGroup } from "../../web/documents/docTree";

const COLLECTIONS = 20;
const DOCUMENTS = 2000;

function generateIndex(): DocIndex {
  const collections: DocCollection[] = Array.from({ length: COLLECTIONS }, (_, i) => ({
    id: `col-${i}`,
    name: `Collection ${i + 1}`,
    description: "",
    position: i + 1,
    created_by: "nw-alice",
  }));
  const documents: DocIndexEntry[] = [];
  for (let i = 0; i < DOCUMENTS; i++) {
    const collection = i % COLLECTIONS;
    const inGroup = Math.floor(i / COLLECTIONS);
    // Chains of five: a root and four pages each one deeper.
    const depth = inGroup % 5;
    const entry: DocIndexEntry = {
      id: `doc-${i}`,
      title: `Document ${i + 1}`,
      collection_id: `col-${collection}`,
      position: 1024 * (inGroup + 1),
      status: i % 7 === 0 ? "in_review" : i % 11 === 0 ? "approved" : "draft",
      owner: "nw-alice",
      version_count: 1,
      updated_at_ms: 1_700_000_000_000 + i,
    };
    if (depth > 0) entry.parent_id = `doc-${i - COLLECTIONS}`;
    documents.push(entry);
  }
  return { collections, documents };
}

const index = generateIndex();
const fresh = (changed: number): DocIndex => {
  const copy = JSON.parse(JSON.stringify(index)) as DocIndex;
  copy.documents[changed]!.title = `Renamed ${changed}`;
  return copy;
};
const allOpen = new Set([
  ...index.collections.map((c) => groupKey(c.id)),
  ...index.documents.map((d) => d.id),
]);
const noop = () => {};
const yes = () => true;

function Tree({ groups }: { groups: DocTreeGroup[] }) {
  return (
    <MemoryRouter>
      <div style={{ width: 260, height: 800, overflowY: "auto" }}>
        <DocsTree
          groups={groups}
          open={allOpen}
          toggle={noop}
          current={null}
          canManage={yes}
          onNewDoc={noop}
          onRename={noop}
          onDelete={noop}
        />
      </div>
    </MemoryRouter>
  );
}

function FlatList({ documents }: { documents: DocIndexEntry[] }) {
  return (
    <div style={{ width: 260, height: 800, overflowY: "auto" }}>
      <ul>
        {documents.map((d) => (
          <li key={d.id}>
            <a href={`/dashboard/documents/${d.id}`}>{d.title}</a>
          </li>
        ))}
      </ul>
    </div>
  );
}

const painted = () =>
  new Promise<void>((done) => requestAnimationFrame(() => requestAnimationFrame(() => done())));

/** Style and layout of what was rendered, done now rather than in the next frame. */
const laidOut = () => document.getElementById("root")!.getBoundingClientRect();

let root: Root | null = null;
let groups: DocTreeGroup[] | null = null;
let round = 0;

function mount(): Root {
  root?.unmount();
  document.getElementById("root")!.replaceChildren();
  return createRoot(document.getElementById("root")!);
}

const bench = {
  async open(impl: "ours" | "baseline"): Promise<number> {
    const r = (root = mount());
    await painted();
    const start = performance.now();
    if (impl === "ours") {
      groups = buildDocTree(index.collections, index.documents);
      flushSync(() => r.render(<Tree groups={groups!} />));
    } else flushSync(() => r.render(<FlatList documents={index.documents} />));
    laidOut();
    const spent = performance.now() - start;
    await painted();
    return spent;
  },
  async update(impl: "ours" | "baseline"): Promise<number> {
    const next = fresh(++round % DOCUMENTS);
    const start = performance.now();
    if (impl === "ours") {
      groups = keepUnchangedNodes(groups, buildDocTree(next.collections, next.documents));
      flushSync(() => root!.render(<Tree groups={groups!} />));
    } else flushSync(() => root!.render(<FlatList documents={next.documents} />));
    laidOut();
    const spent = performance.now() - start;
    await painted();
    return spent;
  },
  buildTime(): number {
    const start = performance.now();
    for (let i = 0; i < 20; i++) buildDocTree(index.collections, index.documents);
    return (performance.now() - start) / 20;
  },
  rows(): number {
    return document.querySelectorAll("#root a").length;
  },
};

declare global {
  interface Window {
    docTreeBench: typeof bench;
  }
}
window.docTreeBench = bench;
document.body.dataset.ready = "1";
