import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { DashboardValuesProvider } from "../core/DashboardProvider";
import type { Agent } from "../core/dashboardRules";
import { ToastProvider } from "../ui/ToastProvider";
import { handoffApi } from "./handoffApi";
import { formatReturnTime, MAX_TIMER_MS, type HandoffState } from "./handoffState";
import { RoomHandoff, WaHandoffControl } from "./WaHandoffControl";
import { WaApiError } from "./waRequest";

const START = new Date(2026, 11, 22, 10, 0).getTime();
const DAY = 86_400_000;

const kinds: Record<string, string> = { "hb-dana": "user", "hb-concierge": "bot" };
const control = (room = "wa-maria-lopez", signal: unknown = 1) => (
  <ToastProvider>
    <WaHandoffControl
      room={room}
      signal={signal}
      nameOf={(id) => id}
      kindOf={(id) => kinds[id]}
      agentId="hb-dana"
      layout="inline"
    />
  </ToastProvider>
);

const taken = (returnsAt: number | null): HandoffState => ({
  active: true,
  by: "hb-dana",
  since: START,
  returns_at: returnsAt,
});
const released: HandoffState = { active: false, by: null, since: null, returns_at: null };

const label = () => screen.queryByTestId("handoff-label")?.textContent ?? null;
const advance = (ms: number) => act(() => vi.advanceTimersByTimeAsync(ms));
const settle = () => advance(0);

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(START);
});
afterEach(() => {
  vi.useRealTimers();
});

describe("WaHandoffControl timing", () => {
  it("shows the own take-over with its return time, then the AI once the re-check confirms it", async () => {
    const returnsAt = START + 60_000;
    const get = vi
      .spyOn(handoffApi, "get")
      .mockResolvedValueOnce(taken(returnsAt))
      .mockResolvedValue({ ...taken(returnsAt), active: false });
    render(control());
    await settle();
    expect(label()).toBe(`Human · you · back to AI ${formatReturnTime(returnsAt, START)}`);
    expect(screen.getByRole("button", { name: "Return to AI" })).toBeTruthy();
    await advance(59_999);
    expect(get).toHaveBeenCalledTimes(1);
    await advance(1);
    expect(get).toHaveBeenCalledTimes(2);
    expect(label()).toBe("AI replying");
    expect(screen.getByRole("button", { name: "Take over" })).toBeTruthy();
  });

  it("re-checks after 30, 60, 120, 240, 300 and 300 s while the return time stays", async () => {
    const returnsAt = START + 1000;
    const get = vi.spyOn(handoffApi, "get").mockResolvedValue(taken(returnsAt));
    render(control());
    await settle();
    await advance(1000);
    expect(get).toHaveBeenCalledTimes(2);
    expect(label()).toBe("AI replying");
    for (const [i, seconds] of [30, 60, 120, 240, 300, 300].entries()) {
      await advance(seconds * 1000 - 1);
      expect(get).toHaveBeenCalledTimes(2 + i);
      await advance(1);
      expect(get).toHaveBeenCalledTimes(3 + i);
    }
  });

  it("waits for a return time 30 days ahead without waking early", async () => {
    const returnsAt = START + 30 * DAY;
    const get = vi.spyOn(handoffApi, "get").mockResolvedValue(taken(returnsAt));
    render(control());
    await settle();
    await advance(DAY);
    expect(get).toHaveBeenCalledTimes(1);
    await advance(MAX_TIMER_MS - DAY);
    expect(get).toHaveBeenCalledTimes(1);
    expect(label()).toMatch(/^Human · you · back to AI /);
    await advance(returnsAt - Date.now() - 1);
    expect(get).toHaveBeenCalledTimes(1);
    await advance(1);
    expect(get).toHaveBeenCalledTimes(2);
  });

  it("starts no timer for a take-over without a return time", async () => {
    const get = vi.spyOn(handoffApi, "get").mockResolvedValue(taken(null));
    render(control());
    await settle();
    expect(label()).toBe("Human · you");
    expect(vi.getTimerCount()).toBe(0);
    await advance(DAY);
    expect(get).toHaveBeenCalledTimes(1);
  });

  it("reads the state again when the signal changes", async () => {
    const get = vi.spyOn(handoffApi, "get").mockResolvedValue(released);
    const view = render(control("wa-maria-lopez", 4));
    await settle();
    view.rerender(control("wa-maria-lopez", 4));
    await settle();
    expect(get).toHaveBeenCalledTimes(1);
    view.rerender(control("wa-maria-lopez", 9));
    await settle();
    expect(get).toHaveBeenCalledTimes(2);
  });
});

describe("WaHandoffControl access and rooms", () => {
  it.each([403, 404])("a %s hides the control until the room changes", async (status) => {
    const get = vi
      .spyOn(handoffApi, "get")
      .mockRejectedValueOnce(new WaApiError(status, "no"))
      .mockResolvedValue(released);
    const view = render(control("wa-a", 1));
    await settle();
    expect(label()).toBeNull();
    view.rerender(control("wa-a", 2));
    await settle();
    expect(get).toHaveBeenCalledTimes(2);
    expect(label()).toBeNull();
    view.rerender(control("wa-b", 2));
    await settle();
    expect(label()).toBe("AI replying");
  });

  it("keeps the last state when a read fails otherwise", async () => {
    vi.spyOn(handoffApi, "get")
      .mockResolvedValueOnce(taken(null))
      .mockRejectedValue(new WaApiError(503, "down"));
    const view = render(control("wa-a", 1));
    await settle();
    view.rerender(control("wa-a", 2));
    await settle();
    expect(label()).toBe("Human · you");
  });

  it("drops an answer for the room that was left", async () => {
    let answerOld: (state: HandoffState) => void = () => {};
    vi.spyOn(handoffApi, "get").mockImplementation((room) =>
      room === "wa-old"
        ? new Promise((resolve) => (answerOld = resolve))
        : Promise.resolve(released),
    );
    const view = render(control("wa-old"));
    view.rerender(control("wa-new"));
    await settle();
    answerOld(taken(null));
    await settle();
    expect(label()).toBe("AI replying");
  });

  it("takes over and hands back, disabled while busy, with a toast on failure", async () => {
    vi.spyOn(handoffApi, "get").mockResolvedValue(released);
    let answer: (state: HandoffState) => void = () => {};
    vi.spyOn(handoffApi, "take").mockImplementation(
      () => new Promise((resolve) => (answer = resolve)),
    );
    vi.spyOn(handoffApi, "release").mockRejectedValue(new Error(""));
    render(control());
    await settle();
    fireEvent.click(screen.getByRole("button", { name: "Take over" }));
    await settle();
    expect((screen.getByRole("button", { name: "Take over" }) as HTMLButtonElement).disabled).toBe(
      true,
    );
    answer(taken(null));
    await settle();
    const back = screen.getByRole("button", { name: "Return to AI" }) as HTMLButtonElement;
    expect(back.disabled).toBe(false);
    fireEvent.click(back);
    await settle();
    expect(screen.getByRole("alert").textContent).toBe("Something went wrong");
    expect(label()).toBe("Human · you");
    expect(
      (screen.getByRole("button", { name: "Return to AI" }) as HTMLButtonElement).disabled,
    ).toBe(false);
  });

  it("draws the band with the return text capitalised under the chip", async () => {
    const returnsAt = START + 3_600_000;
    vi.spyOn(handoffApi, "get").mockResolvedValue(taken(returnsAt));
    render(
      <ToastProvider>
        <WaHandoffControl
          room="wa-a"
          signal={1}
          nameOf={(id) => id}
          kindOf={(id) => kinds[id]}
          agentId="hb-dana"
          layout="band"
        />
      </ToastProvider>,
    );
    await settle();
    expect(label()).toBe("Human · you");
    expect(screen.getByText(`Back to AI ${formatReturnTime(returnsAt, START)}`)).toBeTruthy();
    expect(screen.getByTestId("handoff-label").parentElement?.getAttribute("title")).toBe(
      `Taken over ${new Date(START).toLocaleString()}`,
    );
  });
});

describe("RoomHandoff", () => {
  const agent = (agent_id: string, agent_type: string): Agent => ({
    agent_id,
    name: agent_id,
    username: null,
    agent_type,
    key_id: null,
    created_at: "",
    revoked_at: null,
    avatar: null,
  });
  const agents = [agent("hb-dana", "user"), agent("hb-concierge", "bot")];
  const room = {
    room_id: "wa-maria-lopez",
    name: "Maria",
    kind: { type: "channel", channel: "whatsapp" },
    is_member: true,
  };
  const mount = (viewer: string) =>
    render(
      <ToastProvider>
        <DashboardValuesProvider agents={{ agents, currentAgentId: viewer }}>
          <RoomHandoff
            room={room}
            layout="inline"
            entries={[
              { global_index: 2, sender: "hb-dana" },
              { global_index: 3, sender: "hb-concierge" },
            ]}
          />
        </DashboardValuesProvider>
      </ToastProvider>,
    );

  it("shows the control to a person and nothing to an agent", async () => {
    const get = vi.spyOn(handoffApi, "get").mockResolvedValue(released);
    const person = mount("hb-dana");
    await settle();
    expect(label()).toBe("AI replying");
    person.unmount();
    get.mockClear();
    mount("hb-concierge");
    await settle();
    expect(label()).toBeNull();
    expect(get).not.toHaveBeenCalled();
  });
});
