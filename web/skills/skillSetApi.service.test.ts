import { describe, expect, it } from "vitest";
import { signedInEngine, useLocalService } from "../../tests/service/vitestHarness";
import { ApiError } from "../core/apiError";
import { setClientEnvironment } from "../core/clientEnvironment";
import { SESSION_TOKEN_KEY } from "../core/sessionToken";
import {
  attachSkillSet,
  createSkillSet,
  deleteSkillSet,
  detachSkillSet,
  getMandate,
  getSkillSet,
  listAgentSkillSets,
  listAllAgentSkillSets,
  listSkillSetAgents,
  listSkillSetRevisions,
  listSkillSets,
  MandatePolicyPendingError,
  orderAgentSkillSets,
  putMandatePolicy,
  saveSkillSet,
  updateSkillSet,
} from "./skillSetApi";
import { skillSetDraft, skillSetIdOf } from "./skillSetRules";

const control = useLocalService();
const SILENT = { silent: true };
const SET = "set/x y";
const AGENT = "nw atlas/2";
const SET_PATH = "/v1/spaces/northwind/skill-sets/set%2Fx%20y";
const AGENT_PATH = "/v1/spaces/northwind/agents/nw%20atlas%2F2";

const patchBody = {
  name: "n",
  description: "",
  handle: "",
  status: "draft",
  skills: [{ room_id: "skill-code-review", pin: null, required: true }],
};

describe("the skill-set calls", () => {
  it.each([
    [
      "list",
      () => listSkillSets("northwind", {}, SILENT),
      "GET",
      "/v1/spaces/northwind/skill-sets",
      null,
    ],
    [
      "list by status",
      () => listSkillSets("northwind", { status: "published" }, SILENT),
      "GET",
      "/v1/spaces/northwind/skill-sets",
      null,
    ],
    ["get", () => getSkillSet("northwind", SET, SILENT), "GET", SET_PATH, null],
    [
      "create",
      () => createSkillSet("northwind", { name: "New", status: "draft", skills: [] }, SILENT),
      "POST",
      "/v1/spaces/northwind/skill-sets",
      { name: "New", status: "draft", skills: [] },
    ],
    [
      "update",
      () => updateSkillSet("northwind", SET, patchBody, SILENT),
      "PATCH",
      SET_PATH,
      patchBody,
    ],
    ["delete", () => deleteSkillSet("northwind", SET, SILENT), "DELETE", SET_PATH, null],
    [
      "revisions",
      () => listSkillSetRevisions("northwind", SET, SILENT),
      "GET",
      `${SET_PATH}/revisions`,
      null,
    ],
    [
      "attach",
      () => attachSkillSet("northwind", SET, AGENT, {}, SILENT),
      "PUT",
      `${SET_PATH}/agents/nw%20atlas%2F2`,
      {},
    ],
    [
      "detach",
      () => detachSkillSet("northwind", SET, AGENT, SILENT),
      "DELETE",
      `${SET_PATH}/agents/nw%20atlas%2F2`,
      null,
    ],
    [
      "agents of a set",
      () => listSkillSetAgents("northwind", SET, SILENT),
      "GET",
      `${SET_PATH}/agents`,
      null,
    ],
    [
      "an agent's sets",
      () => listAgentSkillSets("northwind", AGENT, SILENT),
      "GET",
      `${AGENT_PATH}/skill-sets`,
      null,
    ],
    [
      "every agent's sets",
      () => listAllAgentSkillSets("northwind", SILENT),
      "GET",
      "/v1/spaces/northwind/agent-skill-sets",
      null,
    ],
    [
      "order",
      () => orderAgentSkillSets("northwind", AGENT, ["b", "a"], SILENT),
      "PUT",
      `${AGENT_PATH}/skill-sets/order`,
      ["b", "a"],
    ],
    ["mandate", () => getMandate("northwind", AGENT), "GET", `${AGENT_PATH}/mandate`, null],
  ])("%s sends its method, encoded path and body", async (_, call, method, path, body) => {
    await signedInEngine(control);
    await call().catch(() => {});
    const [sent] = await control.requests({ origin: "engine" });
    expect([sent?.method, sent?.path, sent?.body]).toEqual([method, path, body]);
    if (_ === "list by status") expect(sent?.rawQuery).toBe("status=published");
  });

  it("reads the seeded sets with their skills' names, and a created set's id", async () => {
    await signedInEngine(control);
    const sets = await listSkillSets("northwind");
    const reviewer = sets.find((s) => s.handle === "reviewer");
    expect(reviewer).toMatchObject({ id: "set-reviewer", status: "published", revision: 1 });
    expect(reviewer?.skills.map((s) => [s.name, s.pin !== null, s.required])).toEqual([
      ["code-review", false, true],
      ["release-notes", true, false],
    ]);
    const id = skillSetIdOf(
      await createSkillSet("northwind", { name: "Fresh", status: "draft", skills: [] }),
    );
    expect((await getSkillSet("northwind", id!)).name).toBe("Fresh");
  });

  it("reads bare list answers, and refuses a set answer that is no set", async () => {
    await signedInEngine(control);
    await control.script(
      {
        path: "/v1/spaces/northwind/skill-sets",
        status: 200,
        body: [{ id: "a" }, { name: "no id" }],
      },
      { path: "/v1/spaces/northwind/skill-sets/a", status: 200, body: [] },
    );
    expect((await listSkillSets("northwind")).map((s) => s.id)).toEqual(["a"]);
    const error = await getSkillSet("northwind", "a", SILENT).catch((e) => e);
    expect([error instanceof ApiError, error.status, error.message]).toEqual([
      true,
      500,
      "Unexpected skill set response",
    ]);
  });

  it("refuses to attach a draft set or a ninth one, with the engine's message", async () => {
    await signedInEngine(control);
    const draft = await attachSkillSet(
      "northwind",
      "set-support-playbook",
      "nw-scout",
      {},
      SILENT,
    ).catch((e) => e);
    expect(draft).toBeInstanceOf(ApiError);
    expect(draft.message).toMatch(/only a published skill set can be attached/);
    for (let i = 0; i < 8; i++) {
      const id = skillSetIdOf(
        await createSkillSet("northwind", { name: `S${i}`, status: "published", skills: [] }),
      );
      await attachSkillSet("northwind", id!, "nw-scout");
    }
    expect((await listAgentSkillSets("northwind", "nw-scout")).length).toBe(8);
    const ninth = await attachSkillSet("northwind", "set-reviewer", "nw-scout", {}, SILENT).catch(
      (e) => e,
    );
    expect([ninth.status, ninth.message]).toEqual([409, "An agent follows at most 8 skill sets"]);
  });
});

describe("saving a set with the revision check", () => {
  it("saves over the loaded revision with it as the base revision", async () => {
    await signedInEngine(control);
    const loaded = await getSkillSet("northwind", "set-reviewer");
    const result = await saveSkillSet("northwind", loaded.id, loaded.revision, {
      ...skillSetDraft(loaded),
      handle: " @Reviewers",
    });
    expect(result).toMatchObject({ ok: true, set: { handle: "reviewers", revision: 2 } });
    const [patch] = await control.requests({ method: "PATCH" });
    expect(patch?.body).toMatchObject({ handle: "reviewers", base_revision: 1 });
  });

  it("writes nothing when the set moved on since it was loaded", async () => {
    await signedInEngine(control);
    const loaded = await getSkillSet("northwind", "set-reviewer");
    await updateSkillSet("northwind", loaded.id, { ...patchBody, name: "Someone else's" });
    const mark = await control.mark();
    const result = await saveSkillSet(
      "northwind",
      loaded.id,
      loaded.revision,
      skillSetDraft(loaded),
    );
    expect(result).toEqual({
      ok: false,
      conflict: { from: 1, to: 2 },
      message: "This set changed since you opened it (revision 1 \u2192 2). Reload to continue.",
    });
    expect(await control.requests({ method: "PATCH", since: mark })).toEqual([]);
  });

  it("turns a save that lands between the check and the write into the same conflict", async () => {
    const { onError } = await signedInEngine(control);
    const loaded = await getSkillSet("northwind", "set-reviewer");
    const stale = await fetch(
      `${control.origins.engine}/v1/spaces/northwind/skill-sets/set-reviewer`,
      {
        headers: { Authorization: `Bearer ${(await control.signIn()).token}` },
      },
    ).then((r) => r.json());
    // Another member's save lands; this page's check still reads the old revision.
    await updateSkillSet("northwind", loaded.id, { ...patchBody, name: "Theirs" });
    await control.script({
      method: "GET",
      path: "/v1/spaces/northwind/skill-sets/set-reviewer",
      status: 200,
      body: stale,
    });
    const result = await saveSkillSet("northwind", loaded.id, loaded.revision, {
      ...skillSetDraft(loaded),
      name: "Mine",
    });
    expect(result).toMatchObject({ ok: false, conflict: { from: 1, to: 2 } });
    const [patch] = await control
      .requests({ method: "PATCH", path: "*/set-reviewer" })
      .then((r) => r.slice(-1));
    expect([patch?.body, patch?.status]).toEqual([
      expect.objectContaining({ base_revision: 1 }),
      409,
    ]);
    expect(await getSkillSet("northwind", loaded.id)).toMatchObject({
      name: "Theirs",
      revision: 2,
    });
    expect(onError).not.toHaveBeenCalled();
  });
});

describe("the mandate", () => {
  it("revalidates with the last token: 304 keeps it, a change answers anew", async () => {
    await signedInEngine(control);
    const first = await getMandate("northwind", "nw-atlas");
    expect(first.notModified).toBe(false);
    expect(first.mandate?.skills.map((s) => [s.name, s.pinned, s.version_index])).toEqual([
      ["code-review", false, 3],
      ["release-notes", true, 2],
    ]);
    expect(first.mandate?.hash).toMatch(/^sha256:[0-9a-f]{64}$/);
    const again = await getMandate("northwind", "nw-atlas", { etag: first.etag });
    expect(again).toEqual({ mandate: null, etag: first.etag, notModified: true });
    const [, revalidation] = await control.requests({ path: "*/mandate" });
    expect(revalidation?.headers["if-none-match"]).toBe(first.etag);

    await detachSkillSet("northwind", "set-reviewer", "nw-atlas");
    const after = await getMandate("northwind", "nw-atlas", { etag: first.etag });
    expect([after.notModified, after.mandate?.skills, after.etag === first.etag]).toEqual([
      false,
      [],
      false,
    ]);
  });

  it("uses the mandate's hash as the next token when the answer has no ETag", async () => {
    await signedInEngine(control);
    await control.script({
      path: "/v1/spaces/northwind/agents/nw-atlas/mandate",
      status: 200,
      body: {
        policy: {},
        sets: [],
        skills: [],
        warnings: [],
        generated_at_ms: 1,
        hash: "sha256:abc",
      },
    });
    expect((await getMandate("northwind", "nw-atlas")).etag).toBe("sha256:abc");
  });

  it("tells the mandate of another agent is not for a member", async () => {
    await signedInEngine(control, "chen@northwind.test");
    const error = await getMandate("northwind", "nw-atlas").catch((e) => e);
    expect([error instanceof ApiError, error.status]).toEqual([true, 403]);
  });
});

describe("the mandate policy", () => {
  async function desktopSession(email?: string) {
    const who = await control.signIn(email);
    localStorage.setItem(SESSION_TOKEN_KEY, who.sessionToken);
    setClientEnvironment({ isDesktop: () => true });
    await control.clearRequests();
    return who;
  }

  it("changes an agent's policy through the app backend", async () => {
    await desktopSession();
    await putMandatePolicy("nw-scout", { skills_policy: "mandate_only", enforce_mandate: true });
    const [sent] = await control.requests({ origin: "app" });
    expect([sent?.method, sent?.path, sent?.headers["content-type"], sent?.body]).toEqual([
      "PUT",
      "/api/agents/nw-scout/mandate-policy",
      "application/json",
      { skills_policy: "mandate_only", enforce_mandate: true },
    ]);
  });

  it.each([404, 405, 501])("a %i means the route is not there yet", async (status) => {
    await desktopSession();
    await control.script({
      origin: "app",
      path: "/api/agents/nw-scout/mandate-policy",
      status,
      body: {},
    });
    const error = await putMandatePolicy("nw-scout", {
      skills_policy: "mandate_first",
      enforce_mandate: false,
    }).catch((e) => e);
    expect(error).toBeInstanceOf(MandatePolicyPendingError);
    expect(error).toBeInstanceOf(ApiError);
    expect([error.name, error.status, error.message]).toEqual([
      "MandatePolicyPendingError",
      status,
      "Changing the mandate policy needs the app-backend proxy, which is not deployed yet.",
    ]);
  });

  it.each([
    [
      "the backend's message",
      "chen@northwind.test",
      undefined,
      "Only owners and admins can change an agent's mandate policy",
    ],
    ["the fallback text", undefined, { status: 500, body: {} }, "Failed to update mandate policy"],
  ])("other refusals carry %s", async (_, email, script, message) => {
    await desktopSession(email);
    if (script)
      await control.script({
        origin: "app",
        path: "/api/agents/nw-scout/mandate-policy",
        ...script,
      });
    const error = await putMandatePolicy("nw-scout", {
      skills_policy: "mandate_first",
      enforce_mandate: false,
    }).catch((e) => e);
    expect([error instanceof MandatePolicyPendingError, error.message]).toEqual([false, message]);
  });
});
