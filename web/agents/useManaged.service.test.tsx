import { act, cleanup, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useLocalService } from "../../tests/service/vitestHarness";
import { answerRestarts, signInManaged } from "./testing/managedSession";
import { EngineClient } from "../core/engineClient";
import { logger } from "../core/logger";
import { ToastProvider } from "../ui/ToastProvider";
import { managedApi } from "./managedApi";
import { clearManagedOverviewCache } from "./managedOverviewStore";
import { useManaged, type ManagedState } from "./useManaged";

const control = useLocalService();
let latest: ManagedState | null = null;

const signIn = (email?: string) => signInManaged(control, email);

beforeEach(async () => {
  clearManagedOverviewCache();
  await signIn();
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  latest = null;
});

/** What the hook shows: its agents, "unavailable", its load error, or "none". */
function Probe() {
  const state = useManaged();
  latest = state;
  const shown = state.data
    ? state.data.agents.map((a) => a.agent_id).join(",")
    : state.unavailable
      ? "unavailable"
      : "none";
  return (
    <output data-testid="probe" data-error={state.loadError ?? ""}>
      {shown}
    </output>
  );
}

const mount = () =>
  render(
    <ToastProvider>
      <Probe />
    </ToastProvider>,
  );

const shown = () => screen.getByTestId("probe").textContent;
const overviewCount = async () =>
  (await control.requests({ origin: "app", method: "GET", path: "/api/managed" })).length;

/** Lets the requests that timers or events started finish. */
async function settle(requests: number) {
  await act(async () => {
    await control.waitForRequests({ origin: "app", method: "GET", path: "/api/managed" }, requests);
    await new Promise((done) => setTimeout(done, 50));
  });
}

describe("useManaged", () => {
  it("loads on mount, then again every 15 s and on every window focus", async () => {
    vi.useFakeTimers({ toFake: ["setInterval", "clearInterval"] });
    mount();
    await settle(1);
    expect(shown()).toBe("nw-scout,nw-quill");
    await act(() => vi.advanceTimersByTimeAsync(14_999));
    expect(await overviewCount()).toBe(1);
    await act(() => vi.advanceTimersByTimeAsync(1));
    await settle(2);
    act(() => void window.dispatchEvent(new Event("focus")));
    await settle(3);
    expect(await overviewCount()).toBe(3);
  });

  it("takes a fresh overview without asking, and keeps shown data when a reload fails", async () => {
    const warn = vi.spyOn(logger, "warn").mockImplementation(() => {});
    const first = mount();
    await settle(1);
    first.unmount();
    mount();
    expect(shown()).toBe("nw-scout,nw-quill");
    await act(() => new Promise((done) => setTimeout(done, 50)));
    expect(await overviewCount()).toBe(1);
    await control.script({
      origin: "app",
      method: "GET",
      path: "/api/managed",
      status: 500,
      body: { error: "database is down" },
    });
    await act(() => latest!.load(true));
    expect(shown()).toBe("nw-scout,nw-quill");
    expect(screen.getByTestId("probe").dataset.error).toBe("database is down");
    expect(warn).toHaveBeenCalledWith("managed", "overview failed", 500);
  });

  it("stops polling while the server offers no managed agents and starts again after a success", async () => {
    vi.useFakeTimers({ toFake: ["setInterval", "clearInterval"] });
    await control.script({
      origin: "app",
      method: "GET",
      path: "/api/managed",
      status: 503,
      body: { error: "Managed agents are not available on this server" },
    });
    mount();
    await settle(1);
    expect(shown()).toBe("unavailable");
    await act(() => vi.advanceTimersByTimeAsync(45_000));
    expect(await overviewCount()).toBe(1);
    act(() => void window.dispatchEvent(new Event("focus")));
    await settle(2);
    expect(shown()).toBe("nw-scout,nw-quill");
    await act(() => vi.advanceTimersByTimeAsync(15_000));
    await settle(3);
  });

  it("shows a freshly mounted screen nothing of the space before an organisation switch", async () => {
    const first = mount();
    await settle(1);
    first.unmount();
    await signIn("dana@harbor.test");
    let firstShown: string | null = null;
    function FirstRender() {
      const state = useManaged();
      firstShown ??= state.data ? "data" : "none";
      return null;
    }
    render(
      <ToastProvider>
        <FirstRender />
        <Probe />
      </ToastProvider>,
    );
    expect(firstShown).toBe("none");
    expect(shown()).toBe("none");
    await settle(1);
    expect(shown()).toBe("unavailable");
  });

  it("drops an answer that arrives after the space changed", async () => {
    await control.script({ origin: "app", method: "GET", path: "/api/managed", delayMs: 200 });
    mount();
    const session = EngineClient.getSession();
    EngineClient.setSession({ ...session, space: "harbor" });
    await settle(1);
    await act(() => new Promise((done) => setTimeout(done, 250)));
    expect(shown()).toBe("none");
  });
});

describe("act", () => {
  const toast = (text: string) => screen.findByText(text);

  it("toasts the success text and reloads the overview", async () => {
    mount();
    await settle(1);
    let ok: boolean | undefined;
    await act(async () => {
      ok = await latest!.act(() => managedApi.removeAgent("nw-quill"), "Agent removed");
    });
    expect(ok).toBe(true);
    expect((await toast("Agent removed")).closest("[role]")?.getAttribute("role")).toBe("status");
    expect(shown()).toBe("nw-scout");
    expect(await overviewCount()).toBe(2);
  });

  it("toasts a failure as an error and yields false", async () => {
    mount();
    await settle(1);
    let ok: boolean | undefined;
    await act(async () => {
      ok = await latest!.act(() => managedApi.updateAgent("nw-nobody", { browser: true }), "Saved");
    });
    expect(ok).toBe(false);
    expect((await toast("No such managed agent")).closest("[role]")?.getAttribute("role")).toBe(
      "alert",
    );
    expect(screen.queryByText("Saved")).toBeNull();
  });

  it("tells a declined restart as information", async () => {
    answerRestarts(async () => false);
    mount();
    await settle(1);
    await act(async () => {
      await latest!.act(() => managedApi.updateAgent("nw-scout", { browser: false }), "Saved");
    });
    const note = await toast("Not saved. The agent keeps working on its current settings.");
    expect(note.closest("[role]")?.getAttribute("role")).toBe("status");
    expect(note.closest("[role]")?.querySelector("svg")).toBeNull();
  });

  it("says something went wrong for a failure that is not an error", async () => {
    mount();
    await settle(1);
    await act(async () => {
      await latest!.act(() => Promise.reject("nope"));
    });
    expect((await toast("Something went wrong")).closest("[role]")?.getAttribute("role")).toBe(
      "alert",
    );
  });
});
