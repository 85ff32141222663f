import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { resetHapticsForTests } from "./hapticFeedback";
import { RowActionSheet } from "./RowActionSheet";
import { useLongPress } from "./useLongPress";
import "./hapticsBinding";
import { usePullToRefresh } from "./usePullToRefresh";

type Win = Record<string, unknown>;
let haptics: { command: string; args: unknown }[];

beforeEach(() => {
  haptics = [];
  resetHapticsForTests();
  const win = window as unknown as Win;
  win.__ovelaPlatform = "android";
  win.__ovelaShell = {
    invoke: async (command: string, args: unknown) => {
      haptics.push({ command, args });
      return null;
    },
    callback: () => 1,
    dropCallback: () => {},
  };
});

afterEach(() => {
  vi.useRealTimers();
  delete (window as unknown as Win).__ovelaPlatform;
  delete (window as unknown as Win).__ovelaShell;
});

const settle = () => act(async () => {});

function Row({ action, onOpen }: { action: (() => void) | null; onOpen: () => void }) {
  const handlers = useLongPress(action);
  return (
    <button type="button" onClick={onOpen} {...handlers}>
      row
    </button>
  );
}

const touch = (x: number, y: number) => ({ clientX: x, clientY: y });

describe("useLongPress", () => {
  it("runs the action once with a medium impact after 500 ms and swallows the next click", async () => {
    vi.useFakeTimers();
    const action = vi.fn();
    const open = vi.fn();
    render(<Row action={action} onOpen={open} />);
    const row = screen.getByText("row");
    fireEvent.touchStart(row, { touches: [touch(10, 10)] });
    act(() => void vi.advanceTimersByTime(499));
    expect(action).not.toHaveBeenCalled();
    act(() => void vi.advanceTimersByTime(1));
    fireEvent.touchEnd(row);
    fireEvent.click(row);
    vi.useRealTimers();
    await vi.waitFor(() => expect(haptics).toHaveLength(1));
    expect(action).toHaveBeenCalledTimes(1);
    expect(open).not.toHaveBeenCalled();
    expect(haptics).toEqual([
      { command: "plugin:haptics|impact_feedback", args: { style: "medium" } },
    ]);
    fireEvent.click(row);
    expect(open).toHaveBeenCalledTimes(1);
  });

  it.each([
    [
      "moving 11 px",
      [touch(10, 10)],
      (row: Element) => fireEvent.touchMove(row, { touches: [touch(21, 10)] }),
    ],
    ["two fingers", [touch(10, 10), touch(40, 40)], () => {}],
  ])("cancels on %s", (_, touches, then) => {
    vi.useFakeTimers();
    const action = vi.fn();
    render(<Row action={action} onOpen={() => {}} />);
    const row = screen.getByText("row");
    fireEvent.touchStart(row, { touches });
    then(row);
    act(() => void vi.advanceTimersByTime(600));
    expect(action).not.toHaveBeenCalled();
  });

  it("keeps a hold that moves 10 px", () => {
    vi.useFakeTimers();
    const action = vi.fn();
    render(<Row action={action} onOpen={() => {}} />);
    const row = screen.getByText("row");
    fireEvent.touchStart(row, { touches: [touch(10, 10)] });
    fireEvent.touchMove(row, { touches: [touch(16, 18)] });
    act(() => void vi.advanceTimersByTime(500));
    expect(action).toHaveBeenCalledTimes(1);
  });

  it("runs on a right click without haptics or the browser's menu; the next click still works", async () => {
    const action = vi.fn();
    const open = vi.fn();
    render(<Row action={action} onOpen={open} />);
    const row = screen.getByText("row");
    expect(fireEvent.contextMenu(row)).toBe(false);
    fireEvent.click(row);
    await settle();
    expect(action).toHaveBeenCalledTimes(1);
    expect(open).toHaveBeenCalledTimes(1);
    expect(haptics).toEqual([]);
  });

  it("leaves the browser's menu alone without an action", () => {
    render(<Row action={null} onOpen={() => {}} />);
    expect(fireEvent.contextMenu(screen.getByText("row"))).toBe(true);
  });
});

function PullList({
  onRefresh,
  scrolled = 0,
}: {
  onRefresh: () => Promise<void>;
  scrolled?: number;
}) {
  const pull = usePullToRefresh(onRefresh);
  return (
    <div
      data-testid="list"
      ref={(el) => {
        if (el) el.scrollTop = scrolled;
        pull.containerRef(el);
      }}
    >
      <output data-testid="distance">{pull.pullDistance}</output>
      <output data-testid="refreshing">{String(pull.isRefreshing)}</output>
    </div>
  );
}

function pullBy(list: Element, px: number) {
  fireEvent.touchStart(list, { touches: [touch(0, 100)] });
  fireEvent.touchMove(list, { touches: [touch(0, 100 + px)] });
}

describe("usePullToRefresh", () => {
  it.each([
    [100, "50"],
    [300, "120"],
  ])("shows a pull of %i px as %s px", (px, shown) => {
    render(<PullList onRefresh={async () => {}} />);
    pullBy(screen.getByTestId("list"), px);
    expect(screen.getByTestId("distance").textContent).toBe(shown);
  });

  it.each([
    [160, 1],
    [150, 0],
  ])("releasing at %i px refreshes %i times", async (px, times) => {
    const refresh = vi.fn(async () => {});
    render(<PullList onRefresh={refresh} />);
    const list = screen.getByTestId("list");
    pullBy(list, px);
    fireEvent.touchEnd(list);
    await settle();
    expect(refresh).toHaveBeenCalledTimes(times);
    expect(screen.getByTestId("distance").textContent).toBe("0");
  });

  it("ticks once when the pull crosses the threshold", async () => {
    render(<PullList onRefresh={async () => {}} />);
    const list = screen.getByTestId("list");
    pullBy(list, 170);
    fireEvent.touchMove(list, { touches: [touch(0, 290)] });
    await vi.waitFor(() => expect(haptics).toHaveLength(1));
    expect(haptics).toEqual([{ command: "plugin:haptics|selection_feedback", args: {} }]);
  });

  it("holds at 80 px while refreshing, ignores a second pull, and ends after a failure", async () => {
    let fail!: (e: Error) => void;
    const refresh = vi.fn(() => new Promise<void>((_, reject) => (fail = reject)));
    render(<PullList onRefresh={refresh} />);
    const list = screen.getByTestId("list");
    pullBy(list, 200);
    fireEvent.touchEnd(list);
    await settle();
    expect(screen.getByTestId("distance").textContent).toBe("80");
    expect(screen.getByTestId("refreshing").textContent).toBe("true");
    pullBy(list, 200);
    fireEvent.touchEnd(list);
    await act(async () => fail(new Error("offline")));
    expect(refresh).toHaveBeenCalledTimes(1);
    expect(screen.getByTestId("refreshing").textContent).toBe("false");
    expect(screen.getByTestId("distance").textContent).toBe("0");
  });

  it("does nothing when the list is scrolled down", async () => {
    const refresh = vi.fn(async () => {});
    render(<PullList onRefresh={refresh} scrolled={1} />);
    const list = screen.getByTestId("list");
    pullBy(list, 300);
    expect(screen.getByTestId("distance").textContent).toBe("0");
    fireEvent.touchEnd(list);
    await settle();
    expect(refresh).not.toHaveBeenCalled();
  });
});

function SheetHost({ onSelect }: { onSelect: () => void }) {
  const [open, setOpen] = useState(false);
  return (
    <>
      <button type="button" onClick={() => setOpen(true)}>
        trigger
      </button>
      {open && (
        <RowActionSheet
          title="Message"
          actions={[{ label: "Delete", icon: null, danger: true, onSelect }]}
          onClose={() => setOpen(false)}
        />
      )}
    </>
  );
}

describe("RowActionSheet", () => {
  it.each([
    ["Escape", () => fireEvent.keyDown(window, { key: "Escape" })],
    [
      "a tap on the scrim",
      () => fireEvent.click(document.querySelector("[data-row-action-sheet]")!),
    ],
    ["Cancel", () => fireEvent.click(screen.getByText("Cancel"))],
  ])("closes on %s and gives focus back to the trigger", (_, close) => {
    render(<SheetHost onSelect={() => {}} />);
    const trigger = screen.getByText("trigger");
    trigger.focus();
    fireEvent.click(trigger);
    expect(document.activeElement?.textContent).toBe("Delete");
    fireEvent.click(screen.getByRole("dialog"));
    expect(screen.queryByRole("dialog")).not.toBeNull();
    close();
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(document.activeElement).toBe(trigger);
  });

  it("closes before running the chosen action", () => {
    const seen: boolean[] = [];
    render(
      <SheetHost onSelect={() => seen.push(document.querySelector("[role=dialog]") !== null)} />,
    );
    fireEvent.click(screen.getByText("trigger"));
    fireEvent.click(screen.getByText("Delete"));
    expect(seen).toHaveLength(1);
    expect(screen.queryByRole("dialog")).toBeNull();
  });
});
