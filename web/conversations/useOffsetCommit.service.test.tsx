import { act, cleanup, renderHook } from "@testing-library/react";
import type { ReactNode } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useLocalService } from "../../tests/service/vitestHarness";
import { AuthProvider } from "../core/AuthProvider";
import { TabContext } from "../dashboard/TabContext";
import { ToastProvider } from "../ui/ToastProvider";
import { storeSession } from "./testing/roomHarness";
import { OFFSET_DELAY_MS, useOffsetCommit } from "./useOffsetCommit";

const control = useLocalService();
let focused = true;

beforeEach(() => {
  focused = true;
  vi.spyOn(document, "hasFocus").mockImplementation(() => focused);
});

afterEach(() => {
  vi.useRealTimers();
  cleanup();
});

function wrapperWith(tab: { active: boolean }) {
  return ({ children }: { children: ReactNode }) => (
    <ToastProvider>
      <AuthProvider>
        <TabContext.Provider
          value={{ id: "t1", active: tab.active, portalHost: null, pathname: "/" }}
        >
          {children}
        </TabContext.Provider>
      </AuthProvider>
    </ToastProvider>
  );
}

const committed = async (room: string) =>
  (
    await control.requests({ path: `/v1/spaces/northwind/rooms/${room}/offset`, method: "POST" })
  ).map((r) => (r.body as { index: number }).index);

describe("useOffsetCommit", () => {
  it("sends the largest index once, 2 s after the first commit", async () => {
    await storeSession(control);
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"], shouldAdvanceTime: true });
    const tab = { active: true };
    const view = renderHook(() => useOffsetCommit("general"), { wrapper: wrapperWith(tab) });
    act(() => {
      view.result.current(70);
      view.result.current(78);
      view.result.current(75);
    });
    await act(() => vi.advanceTimersByTimeAsync(OFFSET_DELAY_MS - 100));
    expect(await committed("general")).toEqual([]);
    await act(() => vi.advanceTimersByTimeAsync(200));
    await control.waitForRequests({ path: "/v1/spaces/northwind/rooms/general/offset" });
    expect(await committed("general")).toEqual([78]);
  });

  it("holds commits while the window is in the background and sends the largest, once, on return", async () => {
    await storeSession(control);
    const tab = { active: true };
    const view = renderHook(() => useOffsetCommit("general"), { wrapper: wrapperWith(tab) });
    focused = false;
    act(() => {
      view.result.current(60);
      view.result.current(66);
      view.result.current(64);
    });
    await new Promise((done) => setTimeout(done, 100));
    expect(await committed("general")).toEqual([]);
    focused = true;
    act(() => void window.dispatchEvent(new Event("focus")));
    await control.waitForRequests({ path: "/v1/spaces/northwind/rooms/general/offset" });
    act(() => void window.dispatchEvent(new Event("focus")));
    await new Promise((done) => setTimeout(done, 100));
    expect(await committed("general")).toEqual([66]);
  });

  it("holds commits while the room's tab is behind another and sends them when it comes to the front", async () => {
    await storeSession(control);
    const tab = { active: false };
    const view = renderHook(() => useOffsetCommit("random"), { wrapper: wrapperWith(tab) });
    act(() => view.result.current(20));
    await new Promise((done) => setTimeout(done, 100));
    expect(await committed("random")).toEqual([]);
    tab.active = true;
    view.rerender();
    await control.waitForRequests({ path: "/v1/spaces/northwind/rooms/random/offset" });
    expect(await committed("random")).toEqual([20]);
  });

  it("drops what was held and sends what was pending when the member leaves the room", async () => {
    await storeSession(control);
    const tab = { active: true };
    const view = renderHook(({ room }) => useOffsetCommit(room), {
      initialProps: { room: "general" },
      wrapper: wrapperWith(tab),
    });
    act(() => view.result.current(50));
    view.rerender({ room: "random" });
    await control.waitForRequests({ path: "/v1/spaces/northwind/rooms/general/offset" });
    focused = false;
    act(() => view.result.current(25));
    view.rerender({ room: "design" });
    focused = true;
    act(() => void window.dispatchEvent(new Event("focus")));
    await new Promise((done) => setTimeout(done, 200));
    expect(await committed("general")).toEqual([50]);
    expect(await committed("random")).toEqual([]);
  });
});
