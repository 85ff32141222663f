import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { BrowserRouter, MemoryRouter, useLocation, useNavigate } from "react-router";
import { AuthProvider, useAuthState } from "../core/AuthProvider";
import { fakeServer } from "../shell/testing/signedOutHarness";
import { ThemeProvider } from "../shell/ThemeProvider";
import { ToastProvider } from "../ui/ToastProvider";
import {
  DashboardValuesProvider,
  type DashboardAgents,
  type DashboardRooms,
} from "../core/DashboardProvider";
import { groupRoomsByKind, type Agent, type RoomListEntry } from "../core/dashboardRules";
import { AppShell, type AppShellProps } from "./AppShell";
import { clearOrgRoleCache } from "./useOrgRole";
import { seedSession, setWidth, type Product, type Role } from "./testing/accountHarness";

// What the store holds for the next mount.
const store = {
  rooms: {
    rooms: [],
    roomsByKind: {},
    schedules: null,
    schedulesError: null,
  } as unknown as DashboardRooms,
  agents: {
    user: null,
    org: null,
    agents: [],
    currentAgentId: "me",
    loading: false,
    error: null,
    onlineAgents: new Set<string>(),
    sseStatus: "connected",
    sseError: null,
  } as DashboardAgents,
};

// The tab strip has its own tests; here it would only need layout the test
// document does not have.
vi.mock("./TabStrip", () => ({ TabStrip: () => null }));

function room(id: string, fields: Partial<RoomListEntry> = {}): RoomListEntry {
  return {
    room_id: id,
    name: id,
    kind: { type: "group" },
    muted: false,
    is_member: true,
    unread_count: 0,
    thread_unread_count: 0,
    ...fields,
  };
}

function agent(id: string, name: string, fields: Partial<Agent> = {}): Agent {
  return {
    agent_id: id,
    name,
    username: id,
    agent_type: "user",
    key_id: null,
    created_at: "2026-01-01T00:00:00Z",
    revoked_at: null,
    avatar: null,
    ...fields,
  };
}

function setRooms(rooms: RoomListEntry[]) {
  store.rooms = {
    rooms,
    roomsByKind: groupRoomsByKind(rooms, new Set(), "me"),
    schedules: null,
    schedulesError: null,
  };
}

const handlers = () => ({
  onCreateRoom: vi.fn(),
  onCreateTask: vi.fn(),
  onCreateSkill: vi.fn(),
  onCreateSkillSet: vi.fn(),
  onCreateDoc: vi.fn(),
});

function Where() {
  const location = useLocation();
  return <output data-testid="where">{location.pathname + location.search}</output>;
}

function Go({ to }: { to: string }) {
  const navigate = useNavigate();
  return (
    <button type="button" data-testid={`go ${to}`} onClick={() => void navigate(to)}>
      go
    </button>
  );
}

function Shell(props: Partial<AppShellProps>) {
  const { user, org } = useAuthState();
  return (
    <AppShell user={user!} org={org!} active="overview" {...props}>
      <p>page</p>
      <Go to="/dashboard/works" />
      <Go to="/dashboard?tab=rooms" />
    </AppShell>
  );
}

interface Mount {
  product?: Product;
  role?: Role;
  path?: string;
  width?: number;
  props?: Partial<AppShellProps>;
  browser?: boolean;
}

function mount({
  product = "teams",
  role = "owner",
  path = "/dashboard",
  width = 1280,
  props = {},
  browser = false,
}: Mount = {}) {
  seedSession(role, product);
  setWidth(width);
  const tree = (
    <ThemeProvider>
      <ToastProvider>
        <AuthProvider>
          <DashboardValuesProvider rooms={store.rooms} agents={store.agents}>
            <Shell {...props} />
            <Where />
          </DashboardValuesProvider>
        </AuthProvider>
      </ToastProvider>
    </ThemeProvider>
  );
  if (browser) {
    window.history.replaceState(null, "", path);
    return render(<BrowserRouter>{tree}</BrowserRouter>);
  }
  return render(<MemoryRouter initialEntries={[path]}>{tree}</MemoryRouter>);
}

const sidebar = () => screen.getByRole("navigation", { name: "Sidebar" });
const link = (name: string | RegExp) => within(sidebar()).getByRole("link", { name });
const where = () => screen.getByTestId("where").textContent;

beforeEach(() => {
  localStorage.clear();
  clearOrgRoleCache();
  fakeServer({ "GET /api/orgs": { json: {} } });
  setRooms([]);
  store.agents = { ...store.agents, agents: [agent("me", "Me")], onlineAgents: new Set() };
});

afterEach(() => {
  vi.useRealTimers();
});

describe("sidebar by edition and role", () => {
  const matrix: [Product, Role, string[], boolean][] = [
    [
      "teams",
      "owner",
      ["Task", "Doc", "Channel", "Direct message", "Skill", "Skill set", "Agent"],
      true,
    ],
    [
      "teams",
      "admin",
      ["Task", "Doc", "Channel", "Direct message", "Skill", "Skill set", "Agent"],
      false,
    ],
    ["teams", "member", ["Task", "Doc", "Channel", "Direct message", "Skill", "Agent"], false],
    ["business", "owner", ["Channel", "Direct message"], true],
    ["business", "admin", ["Channel", "Direct message"], false],
    ["business", "member", ["Channel", "Direct message"], false],
  ];

  it.each(matrix)("%s %s: entries, New menu and switcher", (product, role, newItems, canRename) => {
    mount({ product, role, props: handlers() });
    const nav = within(sidebar());
    const entries =
      product === "teams"
        ? ["Home", "Inbox", "Docs", "Agents", "Skills"]
        : ["Inbox", "CS Agent", "Team", "Settings"];
    for (const name of entries) expect(nav.getByRole("link", { name })).toBeTruthy();
    if (product === "teams") {
      expect(nav.queryByRole("link", { name: "CS Agent" })).toBeNull();
      expect(nav.getByRole("button", { name: /Works/ })).toBeTruthy();
      expect(nav.queryByRole("button", { name: "More" })).toBeNull();
    } else {
      expect(nav.queryByRole("link", { name: "Agents" })).toBeNull();
      expect(nav.queryByRole("button", { name: /^Works/ })).toBeNull();
      fireEvent.click(nav.getByRole("button", { name: "More" }));
      for (const name of ["Works", "Docs", "Skills", "Marketplace"])
        expect(nav.getByRole("link", { name })).toBeTruthy();
    }

    fireEvent.click(nav.getByRole("button", { name: "New" }));
    const menu = screen.getByRole("menu", { name: "New" });
    expect(
      within(menu)
        .getAllByRole("menuitem")
        .map((item) => item.textContent),
    ).toEqual(newItems);

    fireEvent.click(nav.getByTitle("Switch organization"));
    const orgs = screen.getByRole("menu", { name: "Organizations" });
    expect(within(orgs).queryByRole("menuitem", { name: "Rename organization" }) !== null).toBe(
      canRename,
    );
    expect(within(orgs).getByRole("menuitem", { name: "Create organization" })).toBeTruthy();
  });

  it("a choice in the New menu closes it and runs its opener; Escape closes it too", () => {
    const props = handlers();
    mount({ props });
    const nav = within(sidebar());
    fireEvent.click(nav.getByRole("button", { name: "New" }));
    fireEvent.click(screen.getByRole("menuitem", { name: "Task" }));
    expect(props.onCreateTask).toHaveBeenCalledOnce();
    expect(screen.queryByRole("menu", { name: "New" })).toBeNull();

    fireEvent.click(nav.getByRole("button", { name: "New" }));
    fireEvent.keyDown(document.body, { key: "Escape" });
    expect(screen.queryByRole("menu", { name: "New" })).toBeNull();

    fireEvent.click(nav.getByRole("button", { name: "New" }));
    fireEvent.click(screen.getByRole("menuitem", { name: "Agent" }));
    expect(where()).toBe("/dashboard/agents");
  });

  it.each([
    ["/dashboard", {}, "Inbox"],
    ["/dashboard?tab=rooms", {}, "Team"],
    ["/dashboard/connections/whatsapp", {}, "Settings"],
    ["/dashboard/agents", { agentsOpen: true }, "CS Agent"],
    ["/dashboard/marketplace/t1", {}, "Marketplace"],
  ])("business on %s marks %s active", (path, props, name) => {
    mount({ product: "business", path, props });
    const marked = within(sidebar())
      .getAllByRole("link")
      .filter((el) => el.getAttribute("aria-current") === "page")
      .map((el) => el.textContent);
    expect(marked).toEqual([name]);
  });

  it("a plain click on CS Agent opens the overlay; a Ctrl click follows the link", () => {
    const onOpenAgents = vi.fn();
    mount({ product: "business", props: { onOpenAgents } });
    fireEvent.click(link("CS Agent"));
    expect(onOpenAgents).toHaveBeenCalledOnce();
    expect(where()).toBe("/dashboard");
    fireEvent.click(link("CS Agent"), { ctrlKey: true });
    expect(onOpenAgents).toHaveBeenCalledOnce();
  });

  it("the Reconnecting row shows while the stream is in error, with the error as its tooltip", () => {
    mount({ props: { sseStatus: "error", sseError: "Stream failed" } });
    // The account menu's status dot carries the same tooltip.
    const titled = within(sidebar()).getAllByTitle("Stream failed");
    expect(titled.map((element) => element.textContent)).toContain("Reconnecting…");
  });
});

describe("conversation sections and counts", () => {
  const peers = Array.from({ length: 7 }, (_, i) => agent(`p${i}`, `Peer ${i}`));

  it("seven direct messages show five rows and Show all 7; counts hide for muted and open rooms", () => {
    store.agents = {
      ...store.agents,
      agents: [agent("me", "Me"), ...peers],
      onlineAgents: new Set(["p0"]),
    };
    setRooms([
      ...peers.map((p, i) =>
        room(`dm.me.${p.agent_id}`, {
          unread_count: i === 0 ? 12 : 0,
          thread_unread_count: i === 1 ? 2 : 0,
        }),
      ),
      room("general", { unread_count: 3 }),
      room("quiet", { unread_count: 4, muted: true }),
      room("here", { unread_count: 5 }),
      room("wa", { kind: { type: "group", channel: "whatsapp" }, unread_count: 1 }),
    ]);
    mount({ path: "/dashboard/rooms/here", props: { active: "here" } });
    const dms = within(document.querySelector('[data-section="dms"]') as HTMLElement);
    expect(dms.getAllByRole("link", { name: /^Peer/ })).toHaveLength(5);
    expect(dms.getByRole("link", { name: "Show all 7" }).getAttribute("href")).toBe(
      "/dashboard?tab=rooms&filter=dms",
    );
    expect(dms.getByRole("img", { name: "12 unread" }).textContent).toBe("9+");
    expect(dms.getByRole("img", { name: "2 unread" })).toBeTruthy();
    expect(dms.getByRole("link", { name: /Peer 0/ }).querySelector("[data-online]")).not.toBeNull();
    expect(dms.getByRole("link", { name: /Peer 1/ }).querySelector("[data-online]")).toBeNull();

    const channels = within(document.querySelector('[data-section="rooms"]') as HTMLElement);
    expect(
      within(channels.getByRole("link", { name: /general/ })).getByRole("img", {
        name: "3 unread",
      }),
    ).toBeTruthy();
    const quiet = channels.getByRole("link", { name: /quiet/ });
    expect(within(quiet).queryByRole("img", { name: /unread/ })).toBeNull();
    expect(within(quiet).getByRole("img", { name: "Muted" }).getAttribute("title")).toBe(
      "Notifications off",
    );
    const here = channels.getByRole("link", { name: /here/ });
    expect(within(here).queryByRole("img", { name: /unread/ })).toBeNull();
    expect(here.getAttribute("aria-current")).toBe("page");
    expect(channels.queryByRole("link", { name: /wa/ })).toBeNull();
  });

  it("skips a direct message whose peer is revoked or unknown, and offers Message someone when none is left", () => {
    store.agents = {
      ...store.agents,
      agents: [agent("me", "Me"), agent("gone", "Gone", { revoked_at: "2026-01-01" })],
    };
    setRooms([room("dm.me.gone"), room("dm.me.stranger")]);
    mount();
    const dms = within(document.querySelector('[data-section="dms"]') as HTMLElement);
    fireEvent.click(dms.getByRole("button", { name: "Message someone" }));
    expect(screen.getByRole("dialog", { name: "New direct message" })).toBeTruthy();
  });

  it("the Inbox entry counts thread replies of unmuted rooms and the two document counts", () => {
    setRooms([
      room("g1", { thread_unread_count: 2 }),
      room("g2", { thread_unread_count: 6, muted: true }),
      room("d1", { kind: { type: "doc", status: "in_review", reviewers: ["me"] } }),
      room("d2", { kind: { type: "doc", status: "draft" }, unread_count: 1 }),
    ]);
    mount();
    expect(within(link(/Inbox/)).getByRole("img", { name: "4 unread" })).toBeTruthy();
  });

  it("works list their progress and dim when complete", () => {
    const step = (status: string) => ({ id: status, description: status, status });
    setRooms([
      room("w1", {
        name: "Launch",
        kind: { type: "steps", steps: [step("verified"), step("pending")] },
      }),
      room("w2", {
        name: "Done",
        kind: { type: "steps", status: "complete", steps: [step("verified")] },
      }),
      room("w3", { name: "Template", kind: { type: "steps", is_template: true, steps: [] } }),
    ]);
    mount();
    const works = within(document.querySelector('[data-section="works"]') as HTMLElement);
    const launch = works.getByRole("link", { name: /Launch/ });
    expect(launch.getAttribute("title")).toBe("Launch: 1 of 2 steps done");
    expect(launch.textContent).toContain("1/2");
    expect(works.getByRole("link", { name: /Done/ }).className).toContain("opacity-60");
    expect(works.queryByRole("link", { name: /Template/ })).toBeNull();
  });

  it("business entries and the phone tab bar show the WhatsApp and team badges", () => {
    setRooms([
      room("c1", { kind: { type: "group", channel: "whatsapp" }, unread_count: 120 }),
      room("g1", { unread_count: 3 }),
    ]);
    mount({ product: "business", path: "/dashboard/works", width: 400 });
    const bar = within(screen.getByRole("navigation", { name: "Tabs" }));
    expect(bar.getByRole("img", { name: "120 unread" }).textContent).toBe("99+");
    expect(bar.getByRole("img", { name: "3 unread" })).toBeTruthy();
    fireEvent.click(bar.getByRole("button", { name: /Team/ }));
    expect(where()).toBe("/dashboard?tab=rooms");
    expect(bar.getByRole("button", { name: /Team/ }).getAttribute("aria-current")).toBe("page");
  });
  it.each([
    ["/dashboard/rooms/r1", false],
    ["/dashboard/documents/d1", false],
    ["/dashboard/documents", true],
    ["/dashboard", true],
  ])("business on a phone at %s shows the tab bar: %s", (path, shown) => {
    mount({ product: "business", path, width: 400 });
    expect(screen.queryByRole("navigation", { name: "Tabs" }) !== null).toBe(shown);
  });

  it("teams has no phone tab bar", () => {
    mount({ width: 400 });
    expect(screen.queryByRole("navigation", { name: "Tabs" })).toBeNull();
  });
});

describe("widths", () => {
  it("wide: a fixed column; Ctrl+\\ hides it, and a reload keeps it hidden", () => {
    const first = mount();
    expect(within(sidebar()).getByRole("button", { name: "Hide sidebar" })).toBeTruthy();
    fireEvent.keyDown(window, { key: "\\", ctrlKey: true });
    expect(screen.queryByRole("navigation", { name: "Sidebar" })).toBeNull();
    expect(localStorage.getItem("ovela.sidebar.hidden")).toBe("1");
    expect(document.querySelector("[data-page-column]")?.hasAttribute("data-sidebar-hidden")).toBe(
      true,
    );
    first.unmount();

    mount();
    expect(screen.queryByRole("navigation", { name: "Sidebar" })).toBeNull();
    fireEvent.keyDown(window, { key: "\\", metaKey: true, shiftKey: true });
    expect(screen.queryByRole("navigation", { name: "Sidebar" })).toBeNull();
    fireEvent.keyDown(window, { key: "\\", metaKey: true });
    expect(sidebar()).toBeTruthy();
    expect(localStorage.getItem("ovela.sidebar.hidden")).toBeNull();
  });

  it("wide and hidden: the left edge shows the sidebar until 300 ms after the pointer leaves", () => {
    localStorage.setItem("ovela.sidebar.hidden", "1");
    vi.useFakeTimers();
    mount();
    const edge = document.querySelector("[data-sidebar-edge]") as HTMLElement;
    fireEvent.mouseEnter(edge);
    expect(within(sidebar()).getByRole("button", { name: "Keep sidebar open" })).toBeTruthy();
    fireEvent.mouseLeave(edge);
    act(() => vi.advanceTimersByTime(299));
    expect(sidebar()).toBeTruthy();
    fireEvent.mouseEnter(document.querySelector("[data-sidebar-peek]") as HTMLElement);
    act(() => vi.advanceTimersByTime(1000));
    expect(sidebar()).toBeTruthy();
    fireEvent.mouseLeave(document.querySelector("[data-sidebar-peek]") as HTMLElement);
    act(() => vi.advanceTimersByTime(300));
    expect(screen.queryByRole("navigation", { name: "Sidebar" })).toBeNull();
  });

  it("narrow: the drawer opens from the top bar, takes focus, and Escape or a navigation closes it", () => {
    mount({ width: 800 });
    expect(screen.queryByRole("navigation", { name: "Sidebar" })).toBeNull();
    const opener = screen.getByRole("button", { name: "Open navigation" });
    opener.focus();
    fireEvent.click(opener);
    const close = within(sidebar()).getByRole("button", { name: "Close navigation" });
    expect(document.activeElement).toBe(close);
    expect(document.documentElement.style.overflow).toBe("hidden");
    fireEvent.keyDown(document.body, { key: "Escape" });
    expect(screen.queryByRole("navigation", { name: "Sidebar" })).toBeNull();
    expect(document.activeElement).toBe(opener);
    expect(document.documentElement.style.overflow).toBe("");

    fireEvent.click(screen.getByRole("button", { name: "Open navigation" }));
    fireEvent.click(within(sidebar()).getByRole("button", { name: "New" }));
    fireEvent.keyDown(document.body, { key: "Escape" });
    expect(screen.queryByRole("menu", { name: "New" })).toBeNull();
    expect(sidebar()).toBeTruthy();
    fireEvent.click(screen.getByTestId("go /dashboard?tab=rooms"));
    expect(screen.queryByRole("navigation", { name: "Sidebar" })).toBeNull();

    fireEvent.click(screen.getByRole("button", { name: "Open navigation" }));
    fireEvent.click(document.querySelector("[data-drawer-backdrop]") as HTMLElement);
    expect(screen.queryByRole("navigation", { name: "Sidebar" })).toBeNull();
  });

  it("phone: the drawer button opens the Menu page, and from a page reached from it goes back", () => {
    mount({ width: 400, browser: true, path: "/dashboard" });
    fireEvent.click(screen.getByRole("button", { name: "Open navigation" }));
    expect(where()).toBe("/dashboard/menu");
    expect(screen.queryByRole("navigation", { name: "Sidebar" })).toBeNull();
    fireEvent.click(screen.getByTestId("go /dashboard/works"));
    expect(where()).toBe("/dashboard/works");
    const length = window.history.length;
    fireEvent.click(screen.getByRole("button", { name: "Open navigation" }));
    return vi.waitFor(() => {
      expect(where()).toBe("/dashboard/menu");
      expect(window.history.length).toBe(length);
    });
  });
});

describe("top bar and document marks", () => {
  it("with a palette opener the top bar is a Search field; pages with their own header get none", () => {
    const onOpenPalette = vi.fn();
    const first = mount({ width: 800, props: { onOpenPalette } });
    fireEvent.click(screen.getByRole("button", { name: /Search/ }));
    expect(onOpenPalette).toHaveBeenCalledOnce();
    first.unmount();
    mount({ width: 800, path: "/dashboard/connections" });
    expect(screen.queryByRole("button", { name: "Open navigation" })).toBeNull();
  });

  it("marks the document while mounted and clears the marks on unmount", () => {
    const view = mount({ product: "business", path: "/dashboard/rooms/r1" });
    const root = document.documentElement;
    expect(root.classList.contains("has-tab-strip")).toBe(true);
    expect(root.classList.contains("page-fills-window")).toBe(true);
    expect(root.getAttribute("data-product")).toBe("business");
    view.unmount();
    expect(root.classList.contains("has-tab-strip")).toBe(false);
    expect(root.classList.contains("page-fills-window")).toBe(false);
    expect(root.hasAttribute("data-product")).toBe(false);

    mount({ product: "teams", path: "/dashboard" });
    expect(root.classList.contains("page-fills-window")).toBe(false);
    expect(root.hasAttribute("data-product")).toBe(false);
  });
});
