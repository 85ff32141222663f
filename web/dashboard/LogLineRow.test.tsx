import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { LogLineRow, rowTime } from "./LogLineRow";
import type { LogLine } from "./logRules";

const NOW = new Date(2026, 4, 12, 15, 30, 0).getTime();

function line(overrides: Partial<LogLine> = {}): LogLine {
  return {
    index: 42,
    timestampMs: new Date(2026, 4, 12, 9, 5, 7, 250).getTime(),
    text: "<b>Run failed</b> <script>alert(1)</script>",
    source: "managed-agent",
    event: "run.failed",
    level: "error",
    subject: { type: "agent", id: "nw-atlas", name: "Atlas" },
    actor: { type: "user", id: "nw-alice" },
    related: [{ type: "mystery", id: "x1" }],
    link: "ovela://managed/runs/run_1",
    fields: { status: 529, stack: "Error: overloaded\n    at call (model.ts:1:1)", tags: ["a"] },
    ...overrides,
  };
}

function renderRow(props: Partial<Parameters<typeof LogLineRow>[0]> = {}) {
  const calls = { toggle: vi.fn(), pick: vi.fn(), open: vi.fn() };
  const view = render(
    <LogLineRow
      line={line()}
      now={NOW}
      expanded={false}
      showSubject
      onToggle={calls.toggle}
      onPickSubject={calls.pick}
      onOpen={calls.open}
      {...props}
    />,
  );
  return { ...view, calls };
}

afterEach(() => {
  vi.useRealTimers();
  Object.defineProperty(navigator, "clipboard", { configurable: true, value: undefined });
});

describe("rowTime", () => {
  it.each([
    [new Date(2026, 4, 12, 9, 5, 7).getTime(), "09:05:07"],
    [new Date(2026, 4, 11, 23, 59, 59).getTime(), /^\S+ 11 23:59:59$|^11 \S+ 23:59:59$/],
  ])("%s", (time, expected) => {
    if (typeof expected === "string") expect(rowTime(time, NOW)).toBe(expected);
    else expect(rowTime(time, NOW)).toMatch(expected);
  });
});

describe("LogLineRow", () => {
  it.each([
    ["a click", (row: HTMLElement) => fireEvent.click(row)],
    ["Enter", (row: HTMLElement) => fireEvent.keyDown(row, { key: "Enter" })],
    ["Space", (row: HTMLElement) => fireEvent.keyDown(row, { key: " " })],
  ])("toggles with %s", (_name, press) => {
    const { calls } = renderRow();
    press(screen.getAllByRole("button")[0]!);
    expect(calls.toggle).toHaveBeenCalledWith(42);
  });

  it("shows the line's text as text, never as markup", () => {
    const { container } = renderRow({ expanded: true });
    expect(container.querySelector("b, script")).toBeNull();
    expect(screen.getAllByText("<b>Run failed</b> <script>alert(1)</script>")).toHaveLength(1);
  });

  it("sets the subject filter from the row's subject without toggling the row", () => {
    const { calls } = renderRow();
    fireEvent.click(screen.getByRole("button", { name: "Atlas" }));
    expect(calls.pick).toHaveBeenCalledWith("agent:nw-atlas");
    expect(calls.toggle).not.toHaveBeenCalled();
  });

  it("shows the details: header, link, entity chips, short and long fields", () => {
    const { calls } = renderRow({ expanded: true });
    const details = document.querySelector("[data-log-details]") as HTMLElement;
    expect(details.textContent).toContain("run.failed · Error · managed-agent · ");
    expect(details.textContent).toMatch(/09:05:07\.250/);
    fireEvent.click(screen.getByRole("button", { name: "Open run" }));
    expect(calls.open).toHaveBeenCalledWith("/dashboard/agents");
    fireEvent.click(screen.getByRole("button", { name: "nw-alice" }));
    fireEvent.click(screen.getByRole("button", { name: "x1" }));
    expect(calls.pick.mock.calls).toEqual([["user:nw-alice"], ["mystery:x1"]]);
    expect(screen.getByText("529").tagName).toBe("DD");
    expect(screen.getByText(/at call/).tagName).toBe("PRE");
    expect(screen.getByText(/"a"/).textContent).toBe('[\n  "a"\n]');
  });

  it("copies the line as JSON and reads Copied for 1.5 s", async () => {
    vi.useFakeTimers();
    const writeText = vi.fn((_text: string) => Promise.resolve());
    Object.defineProperty(navigator, "clipboard", { configurable: true, value: { writeText } });
    renderRow({ expanded: true });
    await act(async () => {
      fireEvent.click(screen.getByRole("button", { name: "Copy JSON" }));
    });
    expect(JSON.parse(writeText.mock.calls[0]![0])).toMatchObject({
      level: "error",
      event: "run.failed",
      subject: { type: "agent", id: "nw-atlas", name: "Atlas" },
    });
    act(() => vi.advanceTimersByTime(1499));
    expect(screen.getByRole("button", { name: "Copied" })).toBeTruthy();
    act(() => vi.advanceTimersByTime(1));
    expect(screen.getByRole("button", { name: "Copy JSON" })).toBeTruthy();
  });

  it("shows no link button for a link with no in-app path", () => {
    renderRow({ expanded: true, line: line({ link: "https://example.org/x" }) });
    expect(screen.queryByRole("button", { name: /^Open/ })).toBeNull();
  });
});
