import { cleanup, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { useLocalService } from "../../tests/service/vitestHarness";
import { resetAgentStatus } from "../core/agentStatus";
import { AuthProvider } from "../core/AuthProvider";
import { setClientEnvironment } from "../core/clientEnvironment";
import { ConnectionStatus } from "../core/connectionStatus";
import { KEYS } from "../core/sessionKeys";
import { resetSpaceStream } from "../core/spaceStream";
import { SSEManagerProvider } from "../core/SSEManagerProvider";
import { ToastProvider } from "../ui/ToastProvider";
import { AgentStatusText } from "./AgentStatus";

const control = useLocalService();

afterEach(() => {
  cleanup();
  resetSpaceStream();
  ConnectionStatus.reset();
  resetAgentStatus();
});

async function mountSignedIn() {
  const who = await control.signIn();
  setClientEnvironment({ isDesktop: () => true });
  localStorage.setItem(KEYS.token, who.token);
  localStorage.setItem(KEYS.refreshToken, who.refreshToken);
  localStorage.setItem(KEYS.space, who.space);
  localStorage.setItem(KEYS.agentId, who.agentId);
  localStorage.setItem(KEYS.sessionToken, who.sessionToken);
  await control.clearRequests();
  render(
    <ToastProvider>
      <AuthProvider>
        <SSEManagerProvider>
          <p data-testid="line">
            <AgentStatusText agentId="nw-scout" prefix="Scout is " />
          </p>
        </SSEManagerProvider>
      </AuthProvider>
    </ToastProvider>,
  );
  return who;
}

const line = () => screen.getByTestId("line").textContent;
const statusReads = async (space: string) =>
  (await control.requests({ method: "GET", path: `/v1/spaces/${space}/agents/nw-scout/status` }))
    .length;

describe("an agent's status line", () => {
  it("is read once per stream connection, follows the stream's events, and is read again after a reconnect", async () => {
    const who = await mountSignedIn();
    await expect.poll(line).toBe("Scout is idle");
    await control.waitForStreams(1, { space: who.space });
    await expect.poll(() => ConnectionStatus.getSnapshot().status).toBe("connected");
    await expect.poll(() => statusReads(who.space)).toBe(2);

    await control.setAgentStatus(who.space, "nw-scout", {
      state: "working",
      room_id: null,
      text: "Triaging the upload bug",
      at_ms: Date.now(),
    });
    await expect.poll(line).toBe("Scout is working · Triaging the upload bug");
    expect(await statusReads(who.space)).toBe(2);

    // A change the stream misses while it is down is read after the reconnect.
    const first = ConnectionStatus.getSnapshot().connectedAt;
    await control.dropStreams({ space: who.space });
    await expect.poll(() => ConnectionStatus.getSnapshot().status).not.toBe("connected");
    await control.setAgentStatus(
      who.space,
      "nw-scout",
      { state: "idle", room_id: null, text: "idle", at_ms: Date.now() },
      false,
    );
    await expect
      .poll(() => ConnectionStatus.getSnapshot().connectedAt, { timeout: 5000 })
      .not.toBe(null);
    expect(ConnectionStatus.getSnapshot().connectedAt).not.toBe(first);
    await expect.poll(line).toBe("Scout is idle");
    expect(await statusReads(who.space)).toBe(3);
  });
});
