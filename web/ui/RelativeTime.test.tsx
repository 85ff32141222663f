import { act, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { RelativeTime } from "./RelativeTime";

describe("RelativeTime", () => {
  afterEach(() => vi.useRealTimers());

  it("keeps its text current as time passes", () => {
    vi.useFakeTimers();
    vi.setSystemTime(new Date(2025, 2, 5, 12, 0));
    render(<RelativeTime timestamp={new Date(2025, 2, 5, 11, 59, 30).getTime()} />);
    expect(screen.getByText("just now")).toBeTruthy();
    act(() => vi.advanceTimersByTime(60_000));
    expect(screen.getByText("1m ago")).toBeTruthy();
  });
});
