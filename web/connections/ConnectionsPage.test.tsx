import { render, screen } from "@testing-library/react";
import { MemoryRouter, Route, Routes } from "react-router";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { ManagedState } from "../agents/useManaged";
import { ToastProvider } from "../ui/ToastProvider";
import ConnectionsPage from "./ConnectionsPage";

const managed = vi.hoisted(() => ({ state: null as unknown as ManagedState }));

vi.mock("../agents/useManaged", () => ({ useManaged: () => managed.state }));
vi.mock("../core/AuthProvider", async (original) => ({
  ...(await original<typeof import("../core/AuthProvider")>()),
  useProduct: () => "teams",
}));

function mount(path: string) {
  return render(
    <MemoryRouter initialEntries={[path]}>
      <ToastProvider>
        <Routes>
          <Route path="/dashboard/connections" element={<ConnectionsPage />} />
          <Route path="/dashboard/connections/:section" element={<ConnectionsPage />} />
        </Routes>
      </ToastProvider>
    </MemoryRouter>,
  );
}

const state = (over: Partial<ManagedState>): ManagedState => ({
  data: null,
  loadError: null,
  unavailable: false,
  load: async () => {},
  act: async () => true,
  ...over,
});

beforeEach(() => {
  // Narrow: the header names the route's section before the overview is known.
  vi.stubGlobal(
    "matchMedia",
    (query: string) => ({ matches: false, media: query, addEventListener() {} }) as never,
  );
});

afterEach(() => vi.unstubAllGlobals());

describe("the Connections page before the overview is known", () => {
  it("shows a load error in a red box and no section", () => {
    managed.state = state({ loadError: "Couldn't load managed agents" });
    mount("/dashboard/connections/keys");
    expect(screen.getByRole("alert").textContent).toBe("Couldn't load managed agents");
    expect(document.querySelector("[data-section-panel]")).toBeNull();
    expect(screen.getByTestId("mobile-header-title").textContent).toBe("API keys");
    expect(screen.getByTestId("mobile-header-sub").textContent).toBe("Connections");
  });

  it.each([
    ["/dashboard/connections/whatsapp", "Connections"],
    ["/dashboard/connections/nothing", "Connections"],
    ["/dashboard/connections", "Connections"],
  ])("at %s the narrow header reads %s with the drawer button", (path, title) => {
    managed.state = state({});
    mount(path);
    expect(screen.getByTestId("mobile-header-title").textContent).toBe(title);
    expect(screen.getByTestId("mobile-header-sub").textContent).toBe("What your agents can reach");
    expect(screen.getByRole("button", { name: "Open navigation" })).toBeTruthy();
  });
});
