import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ToastProvider, useToast, type ToastApi } from "./ToastProvider";

let api: ToastApi;
function Grab() {
  api = useToast();
  return null;
}

function mount() {
  return render(
    <ToastProvider>
      <Grab />
    </ToastProvider>,
  );
}

describe("toasts", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("keeps each toast 4000 ms from its own start", () => {
    mount();
    act(() => api.showToast("first failed"));
    act(() => vi.advanceTimersByTime(900));
    act(() => api.showToast("second failed"));
    act(() => vi.advanceTimersByTime(3099));
    expect(screen.getByText("First failed")).toBeTruthy();
    act(() => vi.advanceTimersByTime(1));
    expect(screen.queryByText("First failed")).toBeNull();
    expect(screen.getByText("Second failed")).toBeTruthy();
    act(() => vi.advanceTimersByTime(900));
    expect(screen.queryByText("Second failed")).toBeNull();
  });

  it("removes only the clicked toast, at once", () => {
    mount();
    act(() => {
      api.showToast("one");
      api.showToast("two", "success");
    });
    fireEvent.click(screen.getByText("One"));
    expect(screen.queryByText("One")).toBeNull();
    expect(screen.getByText("Two")).toBeTruthy();
    expect(vi.getTimerCount()).toBe(1);
  });

  it("shows errors as alerts by default, successes and others as status", () => {
    mount();
    act(() => {
      api.showToast("could not save");
      api.showToast("saved", "success");
      api.showToast("copied", "info");
    });
    expect(screen.getByRole("alert").textContent).toBe("Could not save");
    expect(screen.getAllByRole("status").map((t) => t.textContent)).toEqual(["Saved", "Copied"]);
  });

  it("cancels every timer when the provider goes away", () => {
    const view = mount();
    act(() => {
      api.showToast("a");
      api.showToast("b");
    });
    view.unmount();
    expect(vi.getTimerCount()).toBe(0);
  });

  it("refuses to work outside its provider", () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    expect(() => render(<Grab />)).toThrow("useToast must be used within ToastProvider");
  });
});
