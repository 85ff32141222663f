import { act, renderHook } from "@testing-library/react";
import { useState } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useRoomPanels } from "./useRoomPanels";

function usePanelsWithThread(overlay: boolean, navigate = vi.fn()) {
  const [thread, setThread] = useState(false);
  const panels = useRoomPanels({
    room: "general",
    overlay,
    tabActive: true,
    threadOpen: thread,
    closeThread: () => setThread(false),
    navigate,
  });
  return { panels, thread, setThread };
}

/** The browser's back: the entry goes and the page hears of it. */
function browserBack() {
  window.history.back();
  window.dispatchEvent(new PopStateEvent("popstate"));
}

describe("panel exclusions", () => {
  it.each([
    [
      "steps close the details",
      (p: ReturnType<typeof useRoomPanels>) => (p.setInfo(true), p.openSteps()),
      { info: false, steps: "general" },
    ],
    [
      "details close the steps",
      (p: ReturnType<typeof useRoomPanels>) => (p.openSteps("w1"), p.setInfo(true)),
      { info: true, steps: null },
    ],
    [
      "toggling the details open closes the steps",
      (p: ReturnType<typeof useRoomPanels>) => (p.openSteps(), p.toggleInfo()),
      { info: true, steps: null },
    ],
  ])("%s", (_name, act1, expected) => {
    const { result } = renderHook(() => usePanelsWithThread(false));
    act(() => act1(result.current.panels));
    expect({ info: result.current.panels.info, steps: result.current.panels.steps }).toEqual(
      expected,
    );
  });

  it("opening the steps closes the thread", () => {
    const { result } = renderHook(() => usePanelsWithThread(false));
    act(() => result.current.setThread(true));
    act(() => result.current.panels.openSteps());
    expect(result.current.thread).toBe(false);
    expect(result.current.panels.steps).toBe("general");
  });

  it("a new room starts without the steps panel", () => {
    const { result, rerender } = renderHook(
      ({ room }) =>
        useRoomPanels({
          room,
          overlay: false,
          tabActive: true,
          threadOpen: false,
          closeThread: () => {},
          navigate: vi.fn(),
        }),
      { initialProps: { room: "a" } },
    );
    act(() => result.current.openSteps());
    rerender({ room: "b" });
    expect(result.current.steps).toBeNull();
  });
});

describe("overlay history", () => {
  let push: ReturnType<typeof vi.spyOn>;
  let back: ReturnType<typeof vi.spyOn>;
  beforeEach(() => {
    push = vi.spyOn(window.history, "pushState").mockImplementation(() => {});
    back = vi.spyOn(window.history, "back").mockImplementation(() => {});
  });
  afterEach(() => vi.restoreAllMocks());

  it("pushes one entry marked panel while panels are open, and back closes thread, steps, details in turn", () => {
    const { result } = renderHook(() => usePanelsWithThread(true));
    act(() => result.current.panels.setInfo(true));
    act(() => result.current.panels.openSteps());
    expect(push).toHaveBeenCalledTimes(1);
    expect(push.mock.calls[0]![0]).toMatchObject({ panel: true });

    act(() => result.current.setThread(true));
    act(() => browserBack());
    expect(result.current.thread).toBe(false);
    expect(result.current.panels.steps).toBe("general");
    act(() => browserBack());
    expect(result.current.panels.steps).toBeNull();
    // A back that leaves a panel open pushes the entry again; the browser's own
    // back took the entries, so the page never went back itself.
    expect(push).toHaveBeenCalledTimes(2);
    act(() => result.current.panels.setInfo(true));
    act(() => browserBack());
    expect(result.current.panels.info).toBe(false);
    expect(back).toHaveBeenCalledTimes(3);
  });

  it("closing the last panel by other means goes back once and ignores that history event", () => {
    const { result } = renderHook(() => usePanelsWithThread(true));
    act(() => result.current.panels.setInfo(true));
    act(() => result.current.panels.setInfo(false));
    expect(back).toHaveBeenCalledTimes(1);
    act(() => result.current.panels.setInfo(true));
    act(() => window.dispatchEvent(new PopStateEvent("popstate")));
    // The event of the earlier back is ignored: the details stay open.
    expect(result.current.panels.info).toBe(true);
  });

  it("leaves history alone outside overlay mode, and the back button leaves the room", () => {
    const navigate = vi.fn();
    const { result } = renderHook(() => usePanelsWithThread(false, navigate));
    act(() => result.current.panels.setInfo(true));
    expect(push).not.toHaveBeenCalled();
    act(() => result.current.panels.back());
    expect(result.current.panels.info).toBe(true);
    expect(navigate).toHaveBeenCalledWith("/dashboard", { replace: true });
  });

  it("in overlay mode the back button closes the top panel first", () => {
    const navigate = vi.fn();
    const { result } = renderHook(() => usePanelsWithThread(true, navigate));
    act(() => result.current.panels.setInfo(true));
    act(() => result.current.setThread(true));
    act(() => result.current.panels.back());
    expect(result.current.thread).toBe(false);
    expect(result.current.panels.info).toBe(true);
    expect(navigate).not.toHaveBeenCalled();
  });

  it("leaving overlay mode with a pushed entry goes back once", () => {
    const { result, rerender } = renderHook(({ overlay }) => usePanelsWithThread(overlay), {
      initialProps: { overlay: true },
    });
    act(() => result.current.panels.setInfo(true));
    rerender({ overlay: false });
    expect(back).toHaveBeenCalledTimes(1);
    expect(result.current.panels.info).toBe(true);
  });
});
