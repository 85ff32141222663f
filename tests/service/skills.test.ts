// The local engine's skills, skill sets and mandates as the clients rely on
// them: prompt versions, the mandate it resolves, and a "mandate_update" on
// every change of an agent's mandate.

import { describe, expect, it } from "vitest";
import { useLocalService } from "./vitestHarness";

const control = useLocalService();

async function session() {
  const who = await control.signIn();
  const engine = async (path: string, method = "GET", body?: unknown) => {
    const res = await fetch(`${control.origins.engine}/v1/spaces/northwind${path}`, {
      method,
      headers: { Authorization: `Bearer ${who.token}`, "Content-Type": "application/json" },
      ...(body === undefined ? {} : { body: JSON.stringify(body) }),
    });
    const text = await res.text();
    return { status: res.status, body: text === "" ? null : JSON.parse(text) };
  };
  return { who, engine };
}

/** The space stream of a member, read until a mandate update for the agent arrives. */
async function mandateUpdates(token: string) {
  const res = await fetch(`${control.origins.engine}/v1/spaces/northwind/stream`, {
    headers: { Authorization: `Bearer ${token}` },
  });
  const reader = res.body!.getReader();
  const decoder = new TextDecoder();
  let text = "";
  return {
    async next(agent: string): Promise<{ revision: number; hash: string }> {
      const until = Date.now() + 3000;
      for (;;) {
        const match = new RegExp(
          `event: mandate_update\\ndata: (\\{"agent_id":"${agent}".*)\\n`,
        ).exec(text);
        if (match) {
          text = text.slice(match.index + match[0].length);
          return JSON.parse(match[1]!);
        }
        if (Date.now() > until) throw new Error(`no mandate update for ${agent}`);
        const { value } = await reader.read();
        text += decoder.decode(value, { stream: true });
      }
    },
    cancel: () => reader.cancel(),
  };
}

describe("skills", () => {
  it("lists a skill's versions oldest first, cut to the preview length and the limit", async () => {
    const { engine } = await session();
    const { body } = await engine("/skills/skill-code-review/versions?preview_length=13&limit=2");
    expect(body.versions).toEqual([
      { index: 2, active: false, created_at_ms: expect.any(Number), preview: "# Code review" },
      { index: 3, active: true, created_at_ms: expect.any(Number), preview: "# Code review" },
    ]);
  });

  it("answers the pinned version as a skill's prompt, and the newest once unpinned", async () => {
    const { engine } = await session();
    const pinned = await engine("/skills/skill-release-notes/prompt");
    expect(pinned.body).toMatchObject({ version_index: 1, total_versions: 2, is_pinned: true });
    expect(
      (await engine("/skills/skill-release-notes/active-version", "PUT", { version: null })).status,
    ).toBe(204);
    const latest = await engine("/skills/skill-release-notes/prompt");
    expect(latest.body).toMatchObject({ version_index: 2, is_pinned: false });
    expect(
      (await engine("/skills/skill-release-notes/active-version", "PUT", { version: 9 })).status,
    ).toBe(400);
  });

  it("creates a skill room as a draft with its trigger patterns", async () => {
    const { engine } = await session();
    const made = await engine("/rooms", "POST", {
      name: "triage",
      room_type: "skill",
      skill: { trigger_patterns: ["help", " "], status: "draft" },
    });
    expect(made.status).toBe(201);
    expect(made.body.kind).toMatchObject({
      type: "skill",
      status: "draft",
      trigger_patterns: ["help"],
    });
    expect((await engine(`/skills/${made.body.id}/prompt`)).body).toMatchObject({
      content: "",
      total_versions: 0,
    });
  });
});

describe("mandates", () => {
  it("tells the space about every change of an agent's mandate", async () => {
    const { who, engine } = await session();
    const stream = await mandateUpdates(who.token);
    await control.waitForStreams(1, { agentId: who.agentId });
    const { body: before } = await engine("/agents/nw-atlas/mandate");

    const changes: [string, () => Promise<unknown>][] = [
      [
        "a new prompt version of a skill it follows",
        () =>
          engine("/rooms/skill-code-review/messages", "POST", {
            parts: [{ kind: "text", text: "# Code review\n\nBe brief." }],
          }),
      ],
      [
        "a pinned active version",
        () => engine("/skills/skill-code-review/active-version", "PUT", { version: 1 }),
      ],
      [
        "a change of its set",
        () =>
          engine("/skill-sets/set-reviewer", "PATCH", {
            skills: [{ room_id: "skill-code-review" }],
          }),
      ],
      [
        "its policy",
        () =>
          fetch(`${control.origins.app}/api/agents/nw-atlas/mandate-policy`, {
            method: "PUT",
            headers: {
              Authorization: `Bearer ${who.sessionToken}`,
              "Content-Type": "application/json",
            },
            body: JSON.stringify({ skills_policy: "mandate_first", enforce_mandate: false }),
          }),
      ],
      [
        "an unpublished skill",
        () => engine("/rooms/skill-code-review", "PATCH", { skill_status: "draft" }),
      ],
      ["a detached set", () => engine("/skill-sets/set-reviewer/agents/nw-atlas", "DELETE")],
    ];
    let revision = 0;
    for (const [what, change] of changes) {
      await change();
      const update = await stream.next("nw-atlas");
      expect(update.revision, what).toBe(revision + 1);
      revision = update.revision;
    }
    const { body: after } = await engine("/agents/nw-atlas/mandate");
    expect([before.skills.length, after.skills.length, after.policy]).toEqual([
      2,
      0,
      { skills_policy: "mandate_first", enforce_mandate: false },
    ]);
    await stream.cancel();
  });

  it("hashes the required skills' texts in order and warns about skills it leaves out", async () => {
    const { engine } = await session();
    const { body: first } = await engine("/agents/nw-atlas/mandate");
    await engine("/skill-sets/set-reviewer", "PATCH", {
      skills: [
        { room_id: "skill-code-review" },
        { room_id: "skill-release-notes", pin: 2, required: false },
        { room_id: "skill-incident-triage" },
        { room_id: "skill-gone" },
      ],
    });
    const { body: second } = await engine("/agents/nw-atlas/mandate");
    expect(second.hash).toBe(first.hash);
    expect(second.warnings).toEqual([
      "incident-triage in Code reviewer is draft, so it is left out.",
      "A skill of Code reviewer was deleted (skill-gone).",
    ]);
    await engine("/skill-sets/set-reviewer", "PATCH", {
      skills: [{ room_id: "skill-release-notes", pin: 2 }, { room_id: "skill-code-review" }],
    });
    const { body: third } = await engine("/agents/nw-atlas/mandate");
    expect(third.hash).not.toBe(first.hash);
    expect(third.hash).toMatch(/^sha256:[0-9a-f]{64}$/);
  });
});
