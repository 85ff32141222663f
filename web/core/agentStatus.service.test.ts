import { beforeEach, describe, expect, it, vi } from "vitest";
import { useLocalService } from "../../tests/service/vitestHarness";
import { getAgentStatusLine, loadAgentStatus, resetAgentStatus } from "./agentStatus";
import { EngineClient } from "./engineClient";
import { logger } from "./logger";

const control = useLocalService();

describe("agent status from the engine", () => {
  let onError: ReturnType<typeof vi.fn<(message: string) => void>>;
  let space: string;

  beforeEach(async () => {
    resetAgentStatus();
    const who = await control.signIn();
    space = who.space;
    onError = vi.fn<(message: string) => void>();
    EngineClient.configure(
      { token: who.token, refreshToken: who.refreshToken, space },
      { onError },
    );
  });

  it("reads an agent's current line and its log", async () => {
    const line = {
      state: "working" as const,
      room_id: "general",
      text: "Sorting the inbox",
      at_ms: 77,
    };
    await control.setAgentStatus(space, "nw-scout", line, false);
    const answer = await loadAgentStatus(space, "nw-scout");
    expect(answer?.current).toEqual(line);
    expect(answer?.log.at(-1)).toEqual(line);
    expect(getAgentStatusLine(space, "nw-scout")).toEqual(line);
  });

  it("answers null for an unknown agent, without an error toast", async () => {
    vi.spyOn(logger, "warn").mockImplementation(() => {});
    expect(await loadAgentStatus(space, "nobody")).toBeNull();
    expect(onError).not.toHaveBeenCalled();
  });
});
