import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { isAppFocused, onAppFocus } from "./appFocus";

let visibility: DocumentVisibilityState;
let focused: boolean;

beforeEach(() => {
  vi.useFakeTimers();
  visibility = "hidden";
  focused = false;
  vi.spyOn(document, "visibilityState", "get").mockImplementation(() => visibility);
  vi.spyOn(document, "hasFocus").mockImplementation(() => focused);
});

afterEach(() => {
  vi.useRealTimers();
});

describe("returning to the page", () => {
  it("calls back on focus only while the page is visible and focused", () => {
    const back = vi.fn();
    const stop = onAppFocus(back);
    window.dispatchEvent(new Event("focus"));
    expect(back).not.toHaveBeenCalled();
    visibility = "visible";
    focused = true;
    expect(isAppFocused()).toBe(true);
    window.dispatchEvent(new Event("focus"));
    expect(back).toHaveBeenCalledTimes(1);
    stop();
    window.dispatchEvent(new Event("focus"));
    expect(back).toHaveBeenCalledTimes(1);
  });

  it("waits 250 ms for the focus that follows a page becoming visible", () => {
    const back = vi.fn();
    const stop = onAppFocus(back);
    visibility = "visible";
    document.dispatchEvent(new Event("visibilitychange"));
    document.dispatchEvent(new Event("visibilitychange"));
    vi.advanceTimersByTime(249);
    focused = true;
    expect(back).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(back).toHaveBeenCalledTimes(1);
    document.dispatchEvent(new Event("visibilitychange"));
    expect(back).toHaveBeenCalledTimes(2);
    stop();
  });
});
