import { act, renderHook, waitFor } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { useLocalService } from "../../tests/service/vitestHarness";
import { setClientEnvironment } from "../core/clientEnvironment";
import { SESSION_TOKEN_KEY } from "../core/sessionToken";
import { MarketplaceError, marketplaceApi } from "./marketplaceApi";

const auth = vi.hoisted(() => ({ org: { id: 1 } as { id: number } | null }));
vi.mock("../core/AuthProvider", () => ({ useAuthStateOptional: () => ({ org: auth.org }) }));
const { useMarketplaceInstalls } = await import("./useMarketplaceInstalls");

const control = useLocalService();

async function signedIn(email?: string) {
  const who = await control.signIn(email);
  localStorage.setItem(SESSION_TOKEN_KEY, who.sessionToken);
  setClientEnvironment({ isDesktop: () => true });
  await control.clearRequests();
  return who;
}

const sent = async () => (await control.requests({ origin: "app" })).at(-1)!;

describe("the marketplace client", () => {
  it.each([
    ["no filters", {}, "/api/marketplace/templates", ""],
    ["one tag", { tags: ["review"] }, "/api/marketplace/templates", "tags=review"],
    [
      "every filter",
      { category: "ops", tags: ["incident", "on-call"], limit: 24, offset: 24 },
      "/api/marketplace/templates",
      "category=ops&tags=incident%2Con-call&limit=24&offset=24",
    ],
  ])("lists with %s", async (_, filter, path, query) => {
    await signedIn();
    const answer = await marketplaceApi.list(filter);
    const request = await sent();
    expect([request.path, request.rawQuery, request.headers["content-type"]]).toEqual([
      path,
      query,
      "application/json",
    ]);
    expect(answer.total).toBeGreaterThanOrEqual(answer.templates.length);
  });

  it("pages the thirty published templates and keeps drafts to their organisation", async () => {
    await signedIn();
    const first = await marketplaceApi.list({ limit: 24 });
    const rest = await marketplaceApi.list({ limit: 24, offset: 24 });
    expect([first.total, first.templates.length, rest.templates.length]).toEqual([30, 24, 6]);
    const mine = await marketplaceApi.mine();
    expect(mine.templates.map((t) => t.status)).toContain("draft");
    expect(mine.templates.every((t) => t.mine)).toBe(true);
  });

  it("encodes template ids and reads the backend's error text", async () => {
    await signedIn();
    const error = await marketplaceApi.get("tpl/x y").catch((e) => e);
    expect((await sent()).path).toBe("/api/marketplace/templates/tpl%2Fx%20y");
    expect(error).toBeInstanceOf(MarketplaceError);
    expect([error.status, error.message, error.code]).toEqual([
      404,
      "Template not found",
      "not_found",
    ]);
  });

  it("shows an error object's message, not what the object turns into", async () => {
    await signedIn();
    await control.script({
      origin: "app",
      path: "/api/marketplace/templates/tpl-refund-desk",
      status: 422,
      body: { error: { message: "That template is being moderated" } },
    });
    const error = await marketplaceApi.get("tpl-refund-desk").catch((e) => e);
    expect(error.message).toBe("That template is being moderated");
  });

  it("installs a version as a skill set with its skills, and counts it", async () => {
    await signedIn();
    const template = await marketplaceApi.get("tpl-incident-commander");
    const [latest, first] = await marketplaceApi.versions(template.id);
    const result = await marketplaceApi.install(template.id, first!.id);
    expect((await sent()).body).toEqual({ version_id: first!.id });
    expect(result).toMatchObject({
      install_count: template.install_count + 1,
      version: { version: "1.0.0" },
      skill_set_id: expect.any(String),
    });
    expect(result.skills.map((s) => [s.name, s.empty])).toEqual(
      template.content.skills.map((s) => [s.name, false]),
    );
    const mine = (await marketplaceApi.installs()).find(
      (i) => i.skill_set_id === result.skill_set_id,
    );
    expect(mine).toMatchObject({
      latest_version: { id: latest!.id },
      update_available: true,
      can_update: true,
    });
  });

  it("says what an install created before it stopped", async () => {
    await signedIn();
    await control.failNextInstall(1);
    const error = await marketplaceApi.install("tpl-incident-commander").catch((e) => e);
    expect(error).toBeInstanceOf(MarketplaceError);
    expect([error.status, error.code]).toEqual([500, "install_incomplete"]);
    expect(error.created.skills).toEqual([
      expect.objectContaining({ name: "incident-commander", room_id: expect.any(String) }),
    ]);
    expect(error.created).not.toHaveProperty("skill_set_id");
  });

  it("updates an install to the latest version, and refuses one whose installer is gone", async () => {
    await signedIn();
    const installs = await marketplaceApi.installs();
    const mine = installs.find((i) => i.template_id === "tpl-pull-request-reviewer")!;
    const orphan = installs.find((i) => i.installer_gone)!;
    expect([orphan.can_update, orphan.update_available]).toEqual([false, true]);

    const updated = await marketplaceApi.updateInstall(mine.id);
    const request = await sent();
    expect([request.path, request.body]).toEqual([
      `/api/marketplace/installs/${mine.id}/update`,
      {},
    ]);
    expect(updated).toMatchObject({ version: { version: "1.1.0" }, removed: [] });
    expect(updated.skills.map((s) => s.change)).toEqual(["updated"]);
    expect((await marketplaceApi.installs()).find((i) => i.id === mine.id)?.update_available).toBe(
      false,
    );

    const refused = await marketplaceApi.updateInstall(orphan.id).catch((e) => e);
    expect(refused.status).toBe(403);
  });
});

describe("useMarketplaceInstalls", () => {
  it("loads the organisation's installs with the rooms they made, and keeps them when a reload fails", async () => {
    await signedIn();
    vi.spyOn(console, "warn").mockImplementation(() => {});
    const { result } = renderHook(() => useMarketplaceInstalls());
    expect(result.current.installs).toEqual([]);
    await waitFor(() => expect(result.current.installs.length).toBe(2));
    const reviewer = result.current.installs.find(
      (i) => i.template_id === "tpl-pull-request-reviewer",
    )!;
    expect(result.current.byRoom.get(reviewer.skill_set_id!)?.id).toBe(reviewer.id);

    await control.script({
      origin: "app",
      path: "/api/marketplace/installs",
      status: 500,
      body: {},
    });
    await act(() => result.current.reload());
    expect(result.current.installs.length).toBe(2);
  });

  it("reads a backend without the marketplace as no installs, and loads nothing without an organisation", async () => {
    await signedIn();
    await control.script({
      origin: "app",
      path: "/api/marketplace/installs",
      status: 404,
      body: {},
    });
    expect(await marketplaceApi.installs()).toEqual([]);

    auth.org = null;
    try {
      await control.clearRequests();
      renderHook(() => useMarketplaceInstalls());
      await new Promise((done) => setTimeout(done, 50));
      expect(await control.requests({ origin: "app" })).toEqual([]);
    } finally {
      auth.org = { id: 1 };
    }
  });
});
