import { describe, expect, it, vi } from "vitest";
import { signedInEngine, useLocalService } from "../../tests/service/vitestHarness";
import { listRooms } from "../core/roomCalls";
import { getUploadUrl } from "../core/uploads";
import { clearSkillSetAgentsCache, loadSkillSetAgents } from "./skillSetAgentsCache";
import { listSkillSetAgents } from "../skills/skillSetApi";
import { parseSkillSets } from "../skills/skillSetRules";

const control = useLocalService();

describe("skill sets against the service", () => {
  it("reads the room list's skill-set rooms and the agents a set is attached to", async () => {
    await signedInEngine(control);
    const sets = parseSkillSets(
      (await listRooms("northwind", undefined)).filter(
        (r) => (r as { kind?: { type?: string } }).kind?.type === "skill_set",
      ),
    );
    expect(sets).toContainEqual(
      expect.objectContaining({
        id: "skillset-release-crew",
        handle: "release-crew",
        status: "published",
      }),
    );
    expect(await listSkillSetAgents("northwind", "set-reviewer")).toEqual([
      expect.objectContaining({ agent_id: "nw-atlas", position: 0, attached_by: "nw-alice" }),
    ]);
  });

  it("shares one request among the cards that ask at once", async () => {
    await signedInEngine(control);
    const path = "/v1/spaces/northwind/skill-sets/set-reviewer/agents";
    const [a, b] = await Promise.all([
      loadSkillSetAgents("northwind", "set-reviewer"),
      loadSkillSetAgents("northwind", "set-reviewer"),
    ]);
    expect(a).toEqual(b);
    expect(await control.requests({ method: "GET", path })).toHaveLength(1);
  });

  it("keeps the list loaded before when a later load fails, and fails without one", async () => {
    await signedInEngine(control);
    clearSkillSetAgentsCache();
    const path = "/v1/spaces/northwind/skill-sets/set-reviewer/agents";
    const first = await loadSkillSetAgents("northwind", "set-reviewer");
    vi.useFakeTimers({ toFake: ["Date"], now: Date.now() + 61_000 });
    try {
      await control.script({ path, status: 500, body: { error: { message: "down" } } });
      expect(await loadSkillSetAgents("northwind", "set-reviewer")).toEqual(first);
      expect(await control.requests({ method: "GET", path })).toHaveLength(2);
      clearSkillSetAgentsCache();
      await control.script({ path, status: 500, body: { error: { message: "down" } } });
      await expect(loadSkillSetAgents("northwind", "set-reviewer")).rejects.toThrow();
    } finally {
      vi.useRealTimers();
    }
  });

  it("serves the seeded attachments through signed addresses", async () => {
    await signedInEngine(control);
    const url = await getUploadUrl("northwind", "design", "up_seed_notes");
    const text = await (await fetch(url)).text();
    expect(text.startsWith("Release notes draft")).toBe(true);
    expect(text.length).toBeGreaterThan(6000);
  });
});
