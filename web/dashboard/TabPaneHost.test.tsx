import { act, fireEvent, render, screen } from "@testing-library/react";
import { useContext, useEffect, useState } from "react";
import { MemoryRouter, useLocation, type Location } from "react-router";
import { beforeEach, describe, expect, it, vi } from "vitest";

vi.mock("../core/AuthProvider", () => ({
  useAuthState: () => ({ space: "s1", agentId: "a1" }),
}));

type Store = typeof import("./tabsStore");
let store: Store;
let TabPaneHost: typeof import("./TabPaneHost").TabPaneHost;
let useTabsBinding: typeof import("./useTabsBinding").useTabsBinding;
let useAppNavigate: typeof import("./useAppNavigate").useAppNavigate;
let TabContext: typeof import("./TabContext").TabContext;

const mounts = new Map<string, number>();
const navigators = new Map<string, ReturnType<typeof import("./useAppNavigate").useAppNavigate>>();
let routerPath = "";

/** A page that counts its mounts, keeps a draft and shows its own location. */
function Page({ at }: { at: Location }) {
  const { id } = useContext(TabContext);
  const navigate = useAppNavigate();
  const [draft, setDraft] = useState("");
  navigators.set(id, navigate);
  useEffect(() => {
    mounts.set(id, (mounts.get(id) ?? 0) + 1);
  }, [id]);
  return (
    <div data-testid={`page-${id}`}>
      <span data-testid={`at-${id}`}>{at.pathname + at.search}</span>
      <input aria-label={`draft-${id}`} value={draft} onChange={(e) => setDraft(e.target.value)} />
      <button type="button" onClick={() => navigate("/dashboard/from-button")}>
        go-{id}
      </button>
    </div>
  );
}

function RouterProbe() {
  const location = useLocation();
  routerPath = location.pathname + location.search;
  return null;
}

function Frame() {
  useTabsBinding();
  return (
    <>
      <RouterProbe />
      <TabPaneHost page={(at) => <Page at={at} />} />
    </>
  );
}

const ids = () => store.getTabsState().tabs.map((t) => t.id);
const panes = () =>
  [...document.querySelectorAll("[data-tab-pane]")].map((p) => p.getAttribute("data-tab-pane"));

/** Activates a tab the way the strip does: the store first, then the router. */
function activate(id: string) {
  act(() => {
    const tab = store.activateTab(id)!;
    routerNavigate(tab.path);
  });
}

let routerNavigate: (path: string) => void = () => {};
function Navigator() {
  const navigate = useAppNavigate();
  routerNavigate = (path) => navigate(path, { replace: true });
  return null;
}

beforeEach(async () => {
  vi.resetModules();
  localStorage.clear();
  mounts.clear();
  navigators.clear();
  store = await import("./tabsStore");
  ({ TabPaneHost } = await import("./TabPaneHost"));
  ({ useTabsBinding } = await import("./useTabsBinding"));
  ({ useAppNavigate } = await import("./useAppNavigate"));
  ({ TabContext } = await import("./TabContext"));
});

function mountWithNavigator(at: string) {
  return render(
    <MemoryRouter initialEntries={[at]}>
      <Navigator />
      <Frame />
    </MemoryRouter>,
  );
}

describe("the pane host", () => {
  it("renders restored tabs only once they are first shown, and never again as a new visit", () => {
    localStorage.setItem(
      "ovela_tabs:s1:a1",
      JSON.stringify({
        tabs: [
          { id: "ta", path: "/dashboard/a" },
          { id: "tb", path: "/dashboard/b" },
        ],
        activeId: "ta",
      }),
    );
    mountWithNavigator("/dashboard/a");
    expect(panes()).toEqual(["ta"]);
    fireEvent.change(screen.getByLabelText("draft-ta"), { target: { value: "kept" } });

    activate("tb");
    expect(routerPath).toBe("/dashboard/b");
    expect(panes()).toEqual(["ta", "tb"]);
    expect(screen.getByTestId("at-tb").textContent).toBe("/dashboard/b");

    activate("ta");
    expect(screen.getByLabelText<HTMLInputElement>("draft-ta").value).toBe("kept");
    expect(mounts.get("ta")).toBe(1);
    expect(document.querySelector('[data-tab-pane="tb"]')?.hasAttribute("inert")).toBe(true);
  });

  it("keeps the remaining page mounted when closing down to one tab", () => {
    mountWithNavigator("/dashboard");
    act(() => void store.openTabInBackground("/dashboard/rooms/r1"));
    const [first, second] = ids();
    activate(second!);
    act(() => {
      const next = store.closeTab(first!);
      expect(next).toBeNull();
    });
    expect(store.getTabsState().tabs).toEqual([]);
    expect(panes()).toEqual([second]);
    expect(mounts.get(second!)).toBe(1);
  });
});

describe("navigating from pages", () => {
  it("moves only its own tab when the page is in the background", () => {
    mountWithNavigator("/dashboard");
    act(() => void store.openTabInBackground("/dashboard/documents/new"));
    const [front, back] = ids();
    activate(back!);
    activate(front!);
    act(() => navigators.get(back!)!("/dashboard/documents/d1", { replace: true }));
    expect(routerPath).toBe("/dashboard");
    expect(store.getTabsState().tabs[1]!.path).toBe("/dashboard/documents/d1");
    expect(screen.getByTestId(`at-${back}`).textContent).toBe("/dashboard/documents/d1");
    // A number means nothing to a background page.
    act(() => navigators.get(back!)!(-1));
    expect(routerPath).toBe("/dashboard");
  });

  it("opens a tab when a control is modifier-clicked", () => {
    mountWithNavigator("/dashboard");
    const solo = store.getTabsState().soloId;
    act(() => {
      fireEvent.click(screen.getByText(`go-${solo}`), { ctrlKey: true });
    });
    expect(routerPath).toBe("/dashboard");
    expect(store.getTabsState().tabs.map((t) => t.path)).toEqual([
      "/dashboard",
      "/dashboard/from-button",
    ]);
  });

  it("goes back through the tab's own history", () => {
    mountWithNavigator("/dashboard");
    act(() => void store.openTabInBackground("/dashboard/other"));
    const [front] = ids();
    for (const path of ["/dashboard/a", "/dashboard/b"]) {
      act(() => navigators.get(front!)!(path));
    }
    expect(routerPath).toBe("/dashboard/b");
    act(() => navigators.get(front!)!(-1));
    expect(routerPath).toBe("/dashboard/a");
    expect(store.getTabsState().tabs[0]!.back).toEqual(["/dashboard"]);
  });
});
