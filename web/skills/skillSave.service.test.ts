import { describe, expect, it } from "vitest";
import { signedInEngine, useLocalService } from "../../tests/service/vitestHarness";
import { getRoom } from "../core/roomCalls";
import { createSkillRoom, getSkillPrompt, listSkillVersions } from "./skillApi";
import {
  fieldsOf,
  newSkillFields,
  PINNED_SAVE_NOTE,
  promptStateOf,
  readSkillRoom,
  skillSavePlan,
} from "./skillEditorRules";
import { saveSkill } from "./skillSave";

const control = useLocalService();
const SPACE = "northwind";
const ROOM_PATH = "/v1/spaces/northwind/rooms/skill-code-review";

async function load(skill: string) {
  const room = readSkillRoom(await getRoom(SPACE, skill))!;
  const prompt = promptStateOf(await getSkillPrompt(SPACE, skill), room);
  return { room, prompt, fields: fieldsOf(room, prompt.baseline) };
}

const writes = async (since: number) =>
  (await control.requests({ origin: "engine", since })).filter((r) => r.method !== "GET");

describe("saving a skill", () => {
  it("posts the prompt as a version, then patches the metadata, then reads the prompt", async () => {
    await signedInEngine(control);
    const { room, prompt, fields } = await load("skill-code-review");
    const since = await control.mark();
    const outcome = await saveSkill(
      SPACE,
      { ...fields, text: "# Review\n\nBe kind.", triggers: "review\n\n  \nlgtm?" },
      room,
      prompt,
    );
    expect(outcome.error).toBeNull();
    const sent = (await control.requests({ origin: "engine", since })).map(
      (r) => `${r.method} ${r.path}`,
    );
    expect(sent.slice(0, 3)).toEqual([
      `POST ${ROOM_PATH}/messages`,
      `PATCH ${ROOM_PATH}`,
      "GET /v1/spaces/northwind/skills/skill-code-review/prompt",
    ]);
    const [post, patch] = await writes(since);
    expect(post?.body).toMatchObject({ parts: [{ kind: "text", text: "# Review\n\nBe kind." }] });
    expect(post?.body).not.toHaveProperty("mentions");
    expect(patch?.body).toEqual({
      description: "How to review a pull request",
      trigger_patterns: ["review", "lgtm?"],
      skill_status: "published",
    });
    expect(outcome.prompt).toMatchObject({
      baseline: "# Review\n\nBe kind.",
      total: prompt.total + 1,
    });
  });

  it.each([
    ["a bare status", {}, "Failed to save prompt version"],
    ["a server message", { error: { message: "Skill is locked" } }, "Skill is locked"],
  ])("a failed version post with %s", async (_, body, text) => {
    await signedInEngine(control);
    const { room, prompt, fields } = await load("skill-code-review");
    await control.script({ method: "POST", path: `${ROOM_PATH}/messages`, status: 500, body });
    const outcome = await saveSkill(SPACE, { ...fields, text: "changed" }, room, prompt);
    expect(outcome.error).toBe(text);
    expect(outcome.prompt).toBe(prompt);
  });

  it("after a failed metadata change, the retry posts no second version", async () => {
    await signedInEngine(control);
    const { room, prompt, fields } = await load("skill-code-review");
    const edited = { ...fields, text: "once", description: "new line" };
    await control.script({ method: "PATCH", path: ROOM_PATH, status: 500, body: {} });
    const first = await saveSkill(SPACE, edited, room, prompt);
    expect(first.error).toBe("Failed to save skill metadata");
    expect(skillSavePlan(edited, first.room, first.prompt.baseline).version).toBeNull();
    const since = await control.mark();
    const second = await saveSkill(SPACE, edited, first.room, first.prompt);
    expect(second.error).toBeNull();
    expect((await writes(since)).map((r) => r.method)).toEqual(["PATCH"]);
    const versions = await listSkillVersions(SPACE, "skill-code-review");
    expect(versions.filter((v) => v.preview === "once")).toHaveLength(1);
  });

  it("a save of a pinned skill stays clean and says the pin holds", async () => {
    await signedInEngine(control, "bruno@northwind.test");
    const { room, prompt, fields } = await load("skill-release-notes");
    expect(prompt.pinned).toBe(true);
    const outcome = await saveSkill(SPACE, { ...fields, text: "A new draft" }, room, prompt);
    expect(outcome.note).toBe(PINNED_SAVE_NOTE);
    expect(outcome.prompt).toMatchObject({ baseline: "A new draft", pinned: true });
    expect(outcome.prompt.total).toBe(prompt.total + 1);
    const again = skillSavePlan(
      { ...fields, text: "A new draft" },
      outcome.room,
      outcome.prompt.baseline,
    );
    expect(again).toEqual({ version: null, patch: null });
  });
});

describe("the New skill dialog's bodies", () => {
  it.each([
    ["blank description sent as typed", "  ", "", { description: "  " }, false],
    ["empty description left out", "", "a\n b \n", {}, true],
    ["blank trigger lines send no patterns", "d", " \n\n ", { description: "d" }, false],
  ])("%s", async (_, description, triggers, expected, withPatterns) => {
    await signedInEngine(control);
    const since = await control.mark();
    await createSkillRoom(SPACE, newSkillFields("lint", description, triggers));
    const [post] = await writes(since);
    expect(post?.body).toMatchObject({ name: "lint", room_type: "skill", ...expected });
    if (!("description" in expected)) expect(post?.body).not.toHaveProperty("description");
    const skill = (post?.body as { skill: Record<string, unknown> }).skill;
    expect(skill.status).toBe("draft");
    if (withPatterns) expect(skill.trigger_patterns).toEqual(["a", "b"]);
    else expect(skill).not.toHaveProperty("trigger_patterns");
  });
});
