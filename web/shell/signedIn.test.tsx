import { StrictMode, useEffect } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { Link, Route, Routes } from "react-router";
import { useAuthActions } from "../core/AuthProvider";
import { EngineClient } from "../core/engineClient";
import { logger } from "../core/logger";
import { SignedInLayout, useNotificationPermissionAtStart } from "./App";
import { mounts as partMounts } from "./testing/signedInDoubles";
import { mountAt, where } from "./testing/signedOutHarness";

vi.mock("./signedInParts", () => import("./testing/signedInDoubles"));

vi.mock("../core/encryptedCache", () => import("./testing/encryptedCacheDouble"));

beforeEach(() => {
  localStorage.clear();
  EngineClient.reset();
});

afterEach(() => {
  vi.restoreAllMocks();
});

let mounts = 0;

function Screen() {
  useEffect(() => {
    mounts += 1;
  }, []);
  const { login, logout } = useAuthActions();
  return (
    <>
      <button onClick={() => login({ token: "t2", space: "south", agentId: "ag2" })}>switch</button>
      <button onClick={() => logout()}>sign out</button>
      <Link to="/dashboard/broken">broken</Link>
    </>
  );
}

function Broken(): never {
  throw new Error("screen failed to render");
}

function signedInTree() {
  return (
    <>
      <Link to="/dashboard/fine">elsewhere</Link>
      <Routes>
        <Route path="/login" element={<p>login screen</p>} />
        <Route element={<SignedInLayout />}>
          <Route path="/dashboard/broken" element={<Broken />} />
          <Route path="/dashboard/*" element={<Screen />} />
        </Route>
      </Routes>
    </>
  );
}

function storeSession(space: string | null) {
  localStorage.setItem("ovela_token", "t1");
  localStorage.setItem("ovela_agent", "ag1");
  if (space) localStorage.setItem("ovela_space", space);
}

describe("signed-in layout", () => {
  it("sends a session without a space to /login", async () => {
    storeSession(null);
    mountAt("/dashboard/home", signedInTree());
    await screen.findByText("login screen");
    expect(where()).toBe("/login");
  });

  it("nests the stream, the store with the session's user and organisation, the loader beside the palette, and the outlet", async () => {
    storeSession("north");
    localStorage.setItem("ovela_user", JSON.stringify({ id: 1, email: "a@b.test", name: "Ann" }));
    localStorage.setItem(
      "ovela_org",
      JSON.stringify({ id: 3, name: "North Works", space_id: "north" }),
    );
    mountAt("/dashboard/home", signedInTree());
    await screen.findByText("switch");
    const nested = document.querySelector(
      '[data-part="stream"] > [data-part="dashboard"] > [data-part="palette"] button',
    );
    expect(nested?.textContent).toBe("switch");
    expect(
      document.querySelector('[data-part="dashboard"] > [data-part="threads"]'),
    ).not.toBeNull();
    expect(screen.getByTestId("dashboard-initial").textContent).toBe("Ann / North Works");
  });

  it("remounts everything below it when the space changes", async () => {
    storeSession("north");
    mounts = 0;
    for (const part of Object.keys(partMounts)) delete partMounts[part];
    mountAt("/dashboard/home", signedInTree());
    await screen.findByText("switch");
    expect(mounts).toBe(1);
    fireEvent.click(screen.getByText("switch"));
    await waitFor(() => expect(mounts).toBe(2));
    expect(partMounts).toEqual({ stream: 2, dashboard: 2, threads: 2, palette: 2 });
  });

  it("signing out unmounts the area and opens /login", async () => {
    storeSession("north");
    mountAt("/dashboard/home", signedInTree());
    fireEvent.click(await screen.findByText("sign out"));
    await screen.findByText("login screen");
    expect(where()).toBe("/login");
    expect(document.querySelector("[data-part]")).toBeNull();
  });

  it("a screen's render error stays in the outlet and clears on another path", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    storeSession("north");
    mountAt("/dashboard/home", signedInTree());
    fireEvent.click(await screen.findByText("broken"));
    await waitFor(() => expect(screen.queryByText("switch")).toBeNull());
    expect(screen.getByText("elsewhere")).toBeTruthy();
    fireEvent.click(screen.getByText("elsewhere"));
    expect(await screen.findByText("switch")).toBeTruthy();
  });
});

describe("notification permission at start", () => {
  function Probe({ ensure }: { ensure: () => Promise<boolean> }) {
    useNotificationPermissionAtStart(ensure);
    return null;
  }

  it("asks once, also under strict mode, and logs the answer", async () => {
    const debug = vi.spyOn(logger, "debug");
    const ensure = vi.fn(async () => true);
    render(
      <StrictMode>
        <Probe ensure={ensure} />
      </StrictMode>,
    );
    await waitFor(() =>
      expect(debug).toHaveBeenCalledWith("notifications", "Notification permission:", "granted"),
    );
    expect(ensure).toHaveBeenCalledTimes(1);
  });

  it("logs a denial, and warns when asking fails", async () => {
    const debug = vi.spyOn(logger, "debug");
    const warn = vi.spyOn(logger, "warn").mockImplementation(() => {});
    render(<Probe ensure={async () => false} />);
    await waitFor(() =>
      expect(debug).toHaveBeenCalledWith("notifications", "Notification permission:", "denied"),
    );
    const failure = new Error("no service");
    render(<Probe ensure={() => Promise.reject(failure)} />);
    await waitFor(() =>
      expect(warn).toHaveBeenCalledWith(
        "notifications",
        "Failed to initialize notifications:",
        failure,
      ),
    );
  });
});
