import { fireEvent, render, renderHook, screen } from "@testing-library/react";
import type { ReactNode } from "react";
import { describe, expect, it, vi } from "vitest";
import { DashboardValuesProvider } from "../core/DashboardProvider";
import type { RoomListEntry } from "../core/dashboardRules";
import { useWorkProgress } from "./useWorkProgress";
import { WorkProgressChip } from "./WorkProgressChip";
import { WorkProgressRing } from "./WorkProgressRing";
import { WorkStatusIcon } from "./WorkStatusIcon";

/** A room of the list with the given id and kind. */
const listed = ({ room_id, kind }: Pick<RoomListEntry, "room_id" | "kind">): RoomListEntry => ({
  room_id,
  name: room_id,
  kind,
  muted: false,
  is_member: true,
  unread_count: 0,
  thread_unread_count: 0,
});

const steps = (...statuses: string[]) => statuses.map((status, i) => ({ id: `s${i}`, status }));

describe("WorkStatusIcon", () => {
  it.each([
    ["active", 0, 3, "active"],
    [undefined, 1, 3, "active"],
    [undefined, 0, 0, "pending"],
    ["complete", 2, 5, "complete"],
    [undefined, 3, 3, "complete"],
  ])("status %j with %i of %i shows %s", (status, done, total, look) => {
    const { container } = render(<WorkStatusIcon status={status} done={done} total={total} />);
    expect(container.querySelector("[data-status]")!.getAttribute("data-status")).toBe(look);
  });

  it("turns the spinner only when asked to", () => {
    const { container, rerender } = render(<WorkStatusIcon status="active" done={0} total={2} />);
    expect(container.querySelector(".animate-spin")).not.toBeNull();
    rerender(<WorkStatusIcon status="active" done={0} total={2} spin={false} />);
    expect(container.querySelector(".animate-spin")).toBeNull();
  });
});

describe("progress ring and chip", () => {
  it.each([
    [{ done: 2, total: 5, complete: true, needsReview: true }, "var(--good)"],
    [{ done: 1, total: 3, complete: false, needsReview: true }, "var(--warning)"],
    [{ done: 1, total: 3, complete: false, needsReview: false }, "var(--accent)"],
  ])("colours the arc of %j with %s", (progress, colour) => {
    const { container } = render(<WorkProgressRing {...progress} />);
    expect(container.querySelector("[data-arc]")!.getAttribute("stroke")).toBe(colour);
    expect(container.textContent).toBe(`${progress.done}/${progress.total}`);
  });

  it("draws no arc for a Work of no steps", () => {
    const { container } = render(
      <WorkProgressRing done={0} total={0} complete={false} needsReview={false} />,
    );
    expect(container.querySelector("[data-arc]")).toBeNull();
  });

  it("names the progress and opens the steps when pressed", () => {
    const onOpen = vi.fn();
    render(
      <WorkProgressChip
        progress={{ done: 2, total: 3, complete: false, needsReview: true }}
        onOpen={onOpen}
      />,
    );
    const chip = screen.getByTestId("work-progress-chip");
    expect(chip.getAttribute("aria-label")).toBe("Steps, 2 of 3 done, a step needs review");
    expect(chip.textContent).toBe("2/3");
    fireEvent.click(chip);
    expect(onOpen).toHaveBeenCalledOnce();
  });
});

describe("useWorkProgress", () => {
  function withRooms(rooms: { current: Pick<RoomListEntry, "room_id" | "kind">[] }) {
    return ({ children }: { children: ReactNode }) => (
      <DashboardValuesProvider rooms={{ rooms: rooms.current.map(listed) }}>
        {children}
      </DashboardValuesProvider>
    );
  }

  it("prefers the room list's kind and keeps the object until a value changes", () => {
    const rooms = {
      current: [{ room_id: "w1", kind: { type: "steps", steps: steps("verified", "pending") } }],
    };
    const given = { type: "steps", steps: steps("pending", "pending") };
    const { result, rerender } = renderHook(() => useWorkProgress("w1", given), {
      wrapper: withRooms(rooms),
    });
    const first = result.current;
    expect(first).toEqual({ done: 1, total: 2, complete: false, needsReview: false });
    rooms.current = [
      { room_id: "w1", kind: { type: "steps", steps: steps("skipped", "in_progress") } },
    ];
    rerender();
    expect(result.current).toBe(first);
    rooms.current = [
      { room_id: "w1", kind: { type: "steps", steps: steps("verified", "verified") } },
    ];
    rerender();
    expect(result.current).toEqual({ done: 2, total: 2, complete: true, needsReview: false });
  });

  it("uses the given kind when the room is not listed as a Work", () => {
    const rooms = { current: [{ room_id: "w1", kind: { type: "channel" } }] };
    const { result } = renderHook(
      () => useWorkProgress("w1", { type: "steps", steps: steps("awaiting_verification") }),
      { wrapper: withRooms(rooms) },
    );
    expect(result.current).toEqual({ done: 0, total: 1, complete: false, needsReview: true });
  });
});
