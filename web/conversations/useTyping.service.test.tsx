import { act, cleanup, renderHook } from "@testing-library/react";
import type { ReactNode } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { useLocalService } from "../../tests/service/vitestHarness";
import { AuthProvider } from "../core/AuthProvider";
import { ToastProvider } from "../ui/ToastProvider";
import { storeSession } from "./testing/roomHarness";
import { useTyping } from "./useTyping";

const control = useLocalService();

afterEach(() => {
  vi.useRealTimers();
  cleanup();
});

const Wrapper = ({ children }: { children: ReactNode }) => (
  <ToastProvider>
    <AuthProvider>{children}</AuthProvider>
  </ToastProvider>
);

const sentFlags = async (room: string) =>
  (
    await control.requests({
      path: `/v1/spaces/northwind/rooms/${room}/typing`,
      method: "POST",
    })
  ).map((r) => (r.body as { typing: boolean }).typing);

describe("useTyping", () => {
  it("sends true once per burst, false 3 s after the last keystroke and on leaving the room", async () => {
    await storeSession(control);
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"], shouldAdvanceTime: true });
    const view = renderHook(({ room }) => useTyping(room), {
      initialProps: { room: "general" as string | null },
      wrapper: Wrapper,
    });
    for (const text of ["h", "he", "hel"]) {
      act(() => view.result.current.handleInputChange(text));
      await act(() => vi.advanceTimersByTimeAsync(1000));
    }
    await control.waitForRequests({ path: "/v1/spaces/northwind/rooms/general/typing" });
    expect(await sentFlags("general")).toEqual([true]);
    await act(() => vi.advanceTimersByTimeAsync(3000));
    await control.waitForRequests({ path: "/v1/spaces/northwind/rooms/general/typing" }, 2);
    expect(await sentFlags("general")).toEqual([true, false]);

    // Typing again, then leaving for another room.
    act(() => view.result.current.handleInputChange("again"));
    await control.waitForRequests({ path: "/v1/spaces/northwind/rooms/general/typing" }, 3);
    view.rerender({ room: "random" });
    await control.waitForRequests({ path: "/v1/spaces/northwind/rooms/general/typing" }, 4);
    expect(await sentFlags("general")).toEqual([true, false, true, false]);
    // The old idle timer does not fire into the next room.
    await act(() => vi.advanceTimersByTimeAsync(4000));
    expect(await sentFlags("random")).toEqual([]);
    // Blank text stops typing at once; clearing when not typing sends nothing.
    act(() => view.result.current.handleInputChange("x"));
    act(() => view.result.current.handleInputChange("  "));
    act(() => view.result.current.clear());
    await control.waitForRequests({ path: "/v1/spaces/northwind/rooms/random/typing" }, 2);
    expect(await sentFlags("random")).toEqual([true, false]);
  });

  it("re-reads who is typing every 15 s while someone is", async () => {
    const bruno = await control.signIn("bruno@northwind.test");
    await storeSession(control);
    vi.useFakeTimers({ toFake: ["setInterval", "clearInterval"], shouldAdvanceTime: true });
    const view = renderHook(() => useTyping("general"), { wrapper: Wrapper });
    await fetch(`${control.origins.engine}/v1/spaces/northwind/rooms/general/typing`, {
      method: "POST",
      headers: { Authorization: `Bearer ${bruno.token}`, "Content-Type": "application/json" },
      body: JSON.stringify({ typing: true }),
    });
    act(() => view.result.current.setTypingAgents(["nw-chen"]));
    await act(() => vi.advanceTimersByTimeAsync(15_000));
    await vi.waitFor(() => expect(view.result.current.typingAgents).toEqual(["nw-bruno"]));
    const reads = await control.requests({
      path: "/v1/spaces/northwind/rooms/general/typing",
      method: "GET",
    });
    expect(reads).toHaveLength(1);
  });
});
