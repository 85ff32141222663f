import { act, fireEvent, render, screen, within } from "@testing-library/react";
import type { ReactNode } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { AuthProvider } from "../core/AuthProvider";
import {
  loadAgentStatus,
  resetAgentStatus,
  setAgentStatusLine,
  type AgentStatusAnswer,
  type AgentStatusLine,
} from "../core/agentStatus";
import { DashboardValuesProvider } from "../core/DashboardProvider";
import { logger } from "../core/logger";
import { TabContext } from "../dashboard/TabContext";
import { signInAs } from "../dashboard/testing/adminHarness";
import { ToastProvider } from "../ui/ToastProvider";
import { AgentStatusButton, AgentStatusText } from "./AgentStatus";

// Both ways in are stubbed: the store's own ensureAgentStatus calls its real
// loadAgentStatus, whose request would reach whatever engine listens locally
// and, answered with a 401, sign the test's session out mid-test.
vi.mock("../core/agentStatus", async (original) => ({
  ...(await original<typeof import("../core/agentStatus")>()),
  ensureAgentStatus: vi.fn(),
  loadAgentStatus: vi.fn(),
}));

const loads = vi.mocked(loadAgentStatus);
const NOW = Date.now();
const WORKING: AgentStatusLine = {
  state: "working",
  room_id: "general",
  text: "Sorting the inbox",
  at_ms: NOW,
};

beforeEach(() => {
  signInAs("owner");
  resetAgentStatus();
  vi.spyOn(logger, "warn").mockImplementation(() => {});
});

afterEach(() => loads.mockReset());

function mount(ui: ReactNode, active = true) {
  const outside = vi.fn();
  render(
    <TabContext.Provider value={{ id: "", active, portalHost: null, pathname: "" }}>
      <ToastProvider>
        <AuthProvider>
          <DashboardValuesProvider
            rooms={{
              rooms: [
                {
                  room_id: "general",
                  name: "general",
                  kind: null,
                  muted: false,
                  is_member: true,
                  unread_count: 0,
                  thread_unread_count: 0,
                },
              ],
            }}
          >
            <div onClick={outside} data-testid="behind">
              {ui}
            </div>
          </DashboardValuesProvider>
        </AuthProvider>
      </ToastProvider>
    </TabContext.Provider>,
  );
  return outside;
}

const showLine = (line: AgentStatusLine | null) =>
  act(() => setAgentStatusLine("northwind", "nw-scout", line));

async function openPopover(answer: AgentStatusAnswer | null, active = true) {
  loads.mockResolvedValue(answer);
  const outside = mount(<AgentStatusButton agentId="nw-scout" agentName="Scout" />, active);
  showLine(WORKING);
  const button = screen.getByRole("button", {
    name: "Scout: working in #general · Sorting the inbox. Show recent activity",
  });
  fireEvent.click(button);
  const dialog = await screen.findByRole("dialog", { name: "Scout: recent activity" });
  return { button, dialog, outside };
}

describe("AgentStatusText", () => {
  it("shows nothing without a line, then the prefix and the line", () => {
    mount(<AgentStatusText agentId="nw-scout" prefix="Now " />);
    expect(screen.getByTestId("behind").textContent).toBe("");
    showLine(WORKING);
    expect(screen.getByTestId("behind").textContent).toBe(
      "Now working in #general · Sorting the inbox",
    );
  });
});

describe("AgentStatusButton and its activity popover", () => {
  it("lists the ten newest log lines with their state and room, newest first", async () => {
    const log = Array.from({ length: 12 }, (_, i) => ({
      state: "working" as const,
      room_id: i % 2 ? "general" : null,
      text: `step ${i}`,
      at_ms: NOW - (12 - i) * 60_000,
    }));
    const { dialog, outside } = await openPopover({ current: WORKING, log });
    expect(loads).toHaveBeenCalledWith("northwind", "nw-scout");
    await within(dialog).findByText("step 11");
    const items = within(dialog).getAllByRole("listitem");
    expect(items).toHaveLength(10);
    expect(items[0]!.textContent).toBe("step 11working · #general1m ago");
    expect(items[9]!.textContent).toBe("step 2working10m ago");
    expect(outside).not.toHaveBeenCalled();
    fireEvent.click(dialog);
    expect(outside).not.toHaveBeenCalled();
  });

  it.each<[string, AgentStatusAnswer | null, string]>([
    ["an empty log", { current: WORKING, log: [] }, "Nothing recent"],
    ["a failed load", null, "Couldn't load recent activity"],
  ])("with %s says so", async (_name, answer, text) => {
    const { dialog } = await openPopover(answer);
    await within(dialog).findByText(text);
  });

  it("closes on a press outside and on a scroll outside, not on a scroll inside", async () => {
    const { dialog } = await openPopover({ current: WORKING, log: [WORKING] });
    fireEvent.scroll(dialog);
    expect(screen.queryByRole("dialog")).not.toBeNull();
    fireEvent.scroll(document);
    expect(screen.queryByRole("dialog")).toBeNull();
    const button = screen.getByRole("button");
    fireEvent.click(button);
    await screen.findByRole("dialog");
    fireEvent.pointerDown(screen.getByTestId("behind"));
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("leaves Escape alone while its tab is in the background", async () => {
    const { button } = await openPopover({ current: WORKING, log: [] }, false);
    fireEvent.keyDown(window, { key: "Escape" });
    expect(screen.queryByRole("dialog")).not.toBeNull();
    fireEvent.click(button);
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("closes on Escape with the focus back on the button", async () => {
    const { button } = await openPopover({ current: WORKING, log: [] });
    fireEvent.keyDown(window, { key: "Escape" });
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(document.activeElement).toBe(button);
  });
});
