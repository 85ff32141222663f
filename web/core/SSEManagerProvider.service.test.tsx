import { afterEach, describe, expect, it, vi } from "vitest";
import { act, render } from "@testing-library/react";
import { useLocalService } from "../../tests/service/vitestHarness";
import { ToastProvider } from "../ui/ToastProvider";
import { AuthProvider } from "./AuthProvider";
import { setClientEnvironment } from "./clientEnvironment";
import { ConnectionStatus } from "./connectionStatus";
import { EngineClient } from "./engineClient";
import { KEYS } from "./sessionKeys";
import { resetSpaceStream } from "./spaceStream";
import { SSEManagerProvider, useSSEManager, type SSEManager } from "./SSEManagerProvider";

const control = useLocalService();

afterEach(() => {
  resetSpaceStream();
  ConnectionStatus.reset();
});

let manager: SSEManager | null = null;
function Probe() {
  manager = useSSEManager();
  return <p>{manager.status}</p>;
}

describe("SSEManagerProvider", () => {
  it("opens the stream of the signed-in space and opens it again after every token refresh", async () => {
    const who = await control.signIn();
    setClientEnvironment({ isDesktop: () => true });
    localStorage.setItem(KEYS.token, who.token);
    localStorage.setItem(KEYS.refreshToken, who.refreshToken);
    localStorage.setItem(KEYS.space, who.space);
    localStorage.setItem(KEYS.agentId, who.agentId);
    localStorage.setItem(KEYS.sessionToken, who.sessionToken);
    const view = render(
      <ToastProvider>
        <AuthProvider>
          <SSEManagerProvider>
            <Probe />
          </SSEManagerProvider>
        </AuthProvider>
      </ToastProvider>,
    );
    await view.findByText("connected");
    expect(manager!.getConnectedAt()).toEqual(expect.any(Number));

    await control.expireEngineToken(who.token);
    await act(() => EngineClient.request(`/v1/spaces/${who.space}/rooms`));
    const renewed = EngineClient.getToken();
    expect(renewed).not.toBe(who.token);

    const streams = await control.waitForRequests({ path: `/v1/spaces/${who.space}/stream` }, 2);
    expect(streams.map((r) => r.headers.authorization)).toEqual([
      `Bearer ${who.token}`,
      `Bearer ${renewed}`,
    ]);
    await view.findByText("connected");
    await expect.poll(async () => (await control.streams()).length).toBe(1);
    view.unmount();
    expect(ConnectionStatus.getSnapshot().status).toBe("disconnected");
  });

  it("refuses to be used outside the provider", () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    expect(() => render(<Probe />)).toThrow("useSSEManager must be used within SSEManagerProvider");
  });
});
