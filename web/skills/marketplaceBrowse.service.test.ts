import { describe, expect, it } from "vitest";
import { useLocalService } from "../../tests/service/vitestHarness";
import { setClientEnvironment } from "../core/clientEnvironment";
import { SESSION_TOKEN_KEY } from "../core/sessionToken";
import { MarketplaceBrowse } from "./marketplaceBrowse";

const control = useLocalService();

async function signedIn() {
  const who = await control.signIn();
  localStorage.setItem(SESSION_TOKEN_KEY, who.sessionToken);
  setClientEnvironment({ isDesktop: () => true });
  await control.clearRequests();
}

const listQueries = async () =>
  (await control.requests({ origin: "app", path: "/api/marketplace/templates" })).map(
    (r) => r.rawQuery,
  );

describe("browsing the marketplace", () => {
  it.each([
    ["no filter", { category: null, tag: null }, "limit=24"],
    ["a tag", { category: null, tag: "support" }, "tags=support&limit=24"],
    [
      "a category and a tag",
      { category: "ops", tag: "on-call" },
      "category=ops&tags=on-call&limit=24",
    ],
  ])("asks for the first page with %s", async (_, filter, query) => {
    await signedIn();
    const browse = new MarketplaceBrowse();
    await browse.load(filter);
    expect(await listQueries()).toEqual([query]);
    const { templates, total, loaded } = browse.getSnapshot();
    expect(loaded).toBe(templates.length);
    if (filter.tag) expect(templates.every((t) => t.tags.includes(filter.tag!))).toBe(true);
    expect(total).toBeGreaterThanOrEqual(templates.length);
  });

  it("asks for the next page from the number loaded and never shows a template twice", async () => {
    await signedIn();
    const browse = new MarketplaceBrowse();
    await browse.load({ category: null, tag: null });
    expect(browse.getSnapshot()).toMatchObject({ loaded: 24, total: 30 });

    // A template published in between pushes the 24th of the first page onto the second.
    const { id } = await control.insertTemplate({ name: "Published meanwhile" });
    await browse.more();
    const { templates, loaded, total } = browse.getSnapshot();
    expect((await listQueries()).at(-1)).toBe("limit=24&offset=24");
    const ids = templates.map((t) => t.id);
    expect(new Set(ids).size).toBe(ids.length);
    expect([loaded, total, ids.length]).toEqual([31, 31, 30]);
    expect(ids).not.toContain(id);
  });

  it("drops the answer of a filter that changed while it loaded", async () => {
    await signedIn();
    await control.script({ origin: "app", path: "/api/marketplace/templates", delayMs: 300 });
    const browse = new MarketplaceBrowse();
    const late = browse.load({ category: null, tag: null });
    const soon = browse.load({ category: null, tag: "refunds" });
    await Promise.all([late, soon]);
    const { templates, total } = browse.getSnapshot();
    expect(templates.map((t) => t.name)).toEqual(["Refund desk"]);
    expect(total).toBe(1);
  });
});
