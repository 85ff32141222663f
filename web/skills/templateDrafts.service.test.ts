import { describe, expect, it } from "vitest";
import { signedInEngine, useLocalService } from "../../tests/service/vitestHarness";
import { setClientEnvironment } from "../core/clientEnvironment";
import type { RoomListEntry } from "../core/dashboardRules";
import { listRooms } from "../core/roomCalls";
import { SESSION_TOKEN_KEY } from "../core/sessionToken";
import { getSkillPrompt, postSkillVersion } from "./skillApi";
import { importSkillSet, saveTemplate } from "./templateDrafts";
import { emptySkillDraft, type TemplateForm } from "./templatePageRules";

const control = useLocalService();

async function signedIn() {
  const { who } = await signedInEngine(control);
  localStorage.setItem(SESSION_TOKEN_KEY, who.sessionToken);
  setClientEnvironment({ isDesktop: () => true });
  return who;
}

async function skillRooms(space: string): Promise<RoomListEntry[]> {
  // As the room list holds them: the engine's `id` as `room_id`.
  const rooms = (await listRooms(space, "all")) as (RoomListEntry & { id: string })[];
  return rooms.filter((r) => r.kind?.type === "skill").map((r) => ({ ...r, room_id: r.id }));
}

const form = (over: Partial<TemplateForm> = {}): TemplateForm => ({
  name: "Reviewer",
  description: "",
  category: "",
  tags: "",
  skills: [{ ...emptySkillDraft(), name: "review", body: "# Review" }],
  ...over,
});

describe("importing a skill set into the template editor", () => {
  it("takes a pinned reference's pinned version and the current prompt of the rest", async () => {
    const who = await signedIn();
    const rooms = await skillRooms(who.space);
    // "release-notes" is pinned to its second version in the set, while its current prompt is the first.
    const current = await getSkillPrompt(who.space, "skill-release-notes");
    const imported = await importSkillSet(who.space, "set-reviewer", rooms);

    expect([imported.name, imported.description]).toEqual([
      "Code reviewer",
      "What a reviewing agent follows on every pull request",
    ]);
    const [review, notes] = imported.skills;
    expect(review).toMatchObject({
      name: "code-review",
      description: "How to review a pull request",
      triggers: "review this PR\ncheck my code",
      required: true,
    });
    expect(review!.body).toContain("Never approve your own change.");
    expect(notes).toMatchObject({ name: "release-notes", required: false });
    expect(notes!.body).toContain("Group the changes under Added, Changed and Fixed.");
    expect(notes!.body).not.toBe(current!.content);
  });

  it("refuses a pinned version as long as the preview it was read through", async () => {
    const who = await signedIn();
    // A second version of 50000 characters, pinned by a new set.
    await postSkillVersion(who.space, "skill-code-review", "x".repeat(50000));
    const versions = (await (
      await fetch(
        `${control.origins.engine}/v1/spaces/${who.space}/skills/skill-code-review/versions`,
        { headers: { Authorization: `Bearer ${who.token}` } },
      )
    ).json()) as { versions: { index: number }[] };
    const long = versions.versions.at(-1)!.index;
    const made = await fetch(`${control.origins.engine}/v1/spaces/${who.space}/skill-sets`, {
      method: "POST",
      headers: { Authorization: `Bearer ${who.token}`, "Content-Type": "application/json" },
      body: JSON.stringify({
        name: "Long",
        skills: [{ room_id: "skill-code-review", pin: long }],
      }),
    });
    const { id } = (await made.json()) as { id: string };
    await expect(importSkillSet(who.space, id, await skillRooms(who.space))).rejects.toThrow();
  });
});

describe("saving a template", () => {
  it("creates with every tag and the prompts untrimmed, then updates with the same fields", async () => {
    await signedIn();
    const tags = Array.from({ length: 12 }, (_, i) => `t${i}`);
    const created = await saveTemplate(
      null,
      form({
        tags: tags.join(", "),
        skills: [{ ...emptySkillDraft(), name: " review ", body: "  # Review\n\n" }],
      }),
    );
    const [post] = await control.requests({ origin: "app", method: "POST" });
    expect(post!.path).toBe("/api/marketplace/templates");
    expect(post!.body).toEqual({
      name: "Reviewer",
      description: "",
      category: null,
      tags,
      content: { skills: [{ name: "review", body: "  # Review\n\n" }] },
    });
    expect(created.status).toBe("draft");

    await saveTemplate(created.id, form({ category: "ops", description: " Ops " }));
    const [patch] = await control.requests({ origin: "app", method: "PATCH" });
    expect(patch!.path).toBe(`/api/marketplace/templates/${encodeURIComponent(created.id)}`);
    expect(patch!.body).toMatchObject({ category: "ops", description: "Ops", tags: [] });
  });
});
