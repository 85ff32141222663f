import { describe, expect, it } from "vitest";
import { useLocalService } from "../../tests/service/vitestHarness";
import { setClientEnvironment } from "../core/clientEnvironment";
import { SESSION_TOKEN_KEY } from "../core/sessionToken";
import { createBot, deleteAgent, regenerateToken, revokeAgent } from "./agentTokenApi";

const control = useLocalService();

async function signedIn(email?: string) {
  const who = await control.signIn(email);
  localStorage.setItem(SESSION_TOKEN_KEY, who.sessionToken);
  setClientEnvironment({ isDesktop: () => true });
  return who;
}

async function engineAccepts(space: string, token: string): Promise<boolean> {
  const res = await fetch(`${control.origins.engine}/v1/spaces/${space}/agents`, {
    headers: { Authorization: `Bearer ${token}` },
  });
  return res.ok;
}

async function listedIds(sessionToken: string): Promise<string[]> {
  const body = await fetch(`${control.origins.app}/api/agents`, {
    headers: { Authorization: `Bearer ${sessionToken}` },
  }).then((res) => res.json());
  return (body.agents as { agent_id: string }[]).map((a) => a.agent_id);
}

async function newBot(name = "Build Bot", username = "") {
  const created = await createBot(name, username);
  if (!created.ok) throw new Error(created.error ?? "create failed");
  return created.value;
}

describe("bot tokens against the local service", () => {
  it("a created bot's token works until it is revoked", async () => {
    const who = await signedIn();
    const bot = await newBot("Build Bot", "build-bot");
    expect(bot.agent_id).toContain("build-bot");
    expect(await engineAccepts(who.space, bot.token)).toBe(true);
    expect(await revokeAgent(bot.agent_id)).toEqual({ ok: true, value: true });
    expect(await engineAccepts(who.space, bot.token)).toBe(false);
    expect(await listedIds(who.sessionToken)).toContain(bot.agent_id);
  });

  it("a regenerated token replaces the old one", async () => {
    const who = await signedIn();
    const bot = await newBot();
    const again = await regenerateToken(bot.agent_id);
    if (!again.ok) throw new Error("regenerate failed");
    expect(again.value).not.toBe(bot.token);
    expect(await engineAccepts(who.space, bot.token)).toBe(false);
    expect(await engineAccepts(who.space, again.value)).toBe(true);
  });

  it("delete removes the agent from the space", async () => {
    const who = await signedIn();
    const bot = await newBot();
    expect(await deleteAgent(bot.agent_id)).toEqual({ ok: true, value: true });
    expect(await listedIds(who.sessionToken)).not.toContain(bot.agent_id);
  });

  it("a member may add a bot but gets the backend's refusal for the token actions", async () => {
    await signedIn("chen@northwind.test");
    const bot = await newBot("Chen's Bot");
    const answers = [
      await regenerateToken(bot.agent_id),
      await revokeAgent(bot.agent_id),
      await deleteAgent(bot.agent_id),
    ];
    for (const answer of answers) {
      expect(answer.ok).toBe(false);
      expect(answer.ok ? null : answer.error).toMatch(/^Only owners and admins/);
    }
  });

  it("an id holding ? or / reaches no other agent", async () => {
    const who = await signedIn();
    const bot = await newBot();
    const answer = await deleteAgent(`${bot.agent_id}?action=delete`);
    expect(answer.ok).toBe(false);
    expect(await listedIds(who.sessionToken)).toContain(bot.agent_id);
    expect((await revokeAgent(`${bot.agent_id}/x`)).ok).toBe(false);
    expect(await engineAccepts(who.space, bot.token)).toBe(true);
  });
});
