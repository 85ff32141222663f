import { describe, expect, it } from "vitest";
import { useLocalService } from "../../tests/service/vitestHarness";
import { setClientEnvironment } from "../core/clientEnvironment";
import { SESSION_TOKEN_KEY } from "../core/sessionToken";
import { patchOwnName } from "./spaceApi";

const control = useLocalService();

async function signedIn() {
  const who = await control.signIn();
  localStorage.setItem(SESSION_TOKEN_KEY, who.sessionToken);
  setClientEnvironment({ isDesktop: () => true });
  return who;
}

describe("patchOwnName", () => {
  it("renames the member's own agent", async () => {
    const who = await signedIn();
    const answer = await patchOwnName(who.space, who.agentId, "Alice B.");
    expect(answer).toMatchObject({ ok: true, body: { name: "Alice B." } });
    const agents = await fetch(`${control.origins.app}/api/agents`, {
      headers: { Authorization: `Bearer ${who.sessionToken}` },
    }).then((res) => res.json());
    expect(agents.agents).toContainEqual(expect.objectContaining({ name: "Alice B." }));
  });

  it.each([
    ["another member's agent", "someone-else", "x", 403],
    ["a blank name", null, "  ", 400],
  ] as const)("refuses %s with an engine-style message", async (_, agent, name, status) => {
    const who = await signedIn();
    const answer = await patchOwnName(who.space, agent ?? who.agentId, name);
    expect(answer.status).toBe(status);
    expect(answer.body.error).toMatchObject({ message: expect.any(String) });
  });
});
