import { cleanup, render, screen, within } from "@testing-library/react";
import { MemoryRouter } from "react-router";
import { afterEach, describe, expect, it } from "vitest";
import { DocBreadcrumb } from "./DocPageParts";
import type { DocCollection, DocIndexEntry } from "./documentsApi";
import { DocsHome } from "./DocsHome";

afterEach(cleanup);

const entry = (id: string, fields: Partial<DocIndexEntry> = {}): DocIndexEntry => ({
  id,
  title: id,
  position: 1024,
  status: "draft",
  owner: "",
  version_count: 1,
  updated_at_ms: 1000,
  ...fields,
});
const collections: DocCollection[] = [
  { id: "hb", name: "Handbook", description: "", position: 1, created_by: "a" },
];
const names: Record<string, string> = { "nw-alice": "Alice" };

describe("DocsHome", () => {
  it("lists the ten newest with their collection, owner and a chip for every status but draft", () => {
    const docs = [
      entry("filed", {
        collection_id: "hb",
        owner: "nw-alice",
        status: "in_review",
        updated_at_ms: 900,
      }),
      entry("lost", {
        collection_id: "gone",
        owner: "nw-ghost",
        status: "approved",
        updated_at_ms: 800,
      }),
      entry("nobody", { updated_at_ms: 700 }),
      ...Array.from({ length: 10 }, (_, i) => entry(`old-${i}`, { updated_at_ms: i })),
    ];
    render(
      <MemoryRouter>
        <DocsHome
          documents={docs}
          collections={collections}
          limit={10}
          nameOf={(id) => names[id] ?? null}
          onNewDoc={() => {}}
        />
      </MemoryRouter>,
    );
    const rows = within(screen.getByRole("region", { name: "Recently updated" })).getAllByRole(
      "link",
    );
    expect(rows).toHaveLength(10);
    expect(
      rows.slice(0, 3).map((r) => r.textContent?.replace(/\d+\s*\w+ ago|just now/, "")),
    ).toEqual([
      expect.stringContaining("Handbook · AliceIn review"),
      expect.stringContaining("Unfiled · nw-ghostApproved"),
      expect.stringContaining("Unfiled · Nobody"),
    ]);
    expect(rows[2]!.textContent).not.toMatch(/Draft/);
  });

  it("says so when there are no docs", () => {
    render(
      <MemoryRouter>
        <DocsHome
          documents={[]}
          collections={null}
          limit={undefined}
          nameOf={() => null}
          onNewDoc={null}
        />
      </MemoryRouter>,
    );
    screen.getByText("No docs yet.");
    expect(screen.queryByRole("button", { name: "New doc" })).toBeNull();
  });
});

describe("DocBreadcrumb", () => {
  const index = [
    entry("root", { collection_id: "hb", parent_id: "hidden" }),
    entry("page", {
      collection_id: "hb",
      parent_id: "root",
      title: "A rather long page title here",
    }),
    entry("loose"),
  ];
  const crumbs = (id: string, phone = false) => {
    render(
      <MemoryRouter>
        <DocBreadcrumb
          doc={index.find((d) => d.id === id)!}
          documents={index}
          collections={collections}
          phone={phone}
        />
      </MemoryRouter>,
    );
    return screen.getByRole("navigation", { name: "Breadcrumb" }).textContent;
  };
  it.each([
    ["a page under a hidden one", "page", false, "DocsHandbook…rootA rather long page title here"],
    ["an unfiled top-level doc", "loose", false, "DocsUnfiledloose"],
    ["a phone", "page", true, "A rather long page title here"],
  ])("%s", (_name, id, phone, expected) => {
    expect(crumbs(id, phone)).toBe(expected);
  });
});
