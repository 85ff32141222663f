import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, render } from "@testing-library/react";
import { MemoryRouter, useLocation } from "react-router";
import type { ReactNode } from "react";
import { ToastProvider } from "../ui/ToastProvider";
import {
  AuthProvider,
  useAuth,
  useAuthActions,
  useAuthState,
  type AuthActions,
} from "./AuthProvider";
import { EngineClient } from "./engineClient";
import { googleSignInUrl } from "./deepLinks";
import { useDesktopZoom } from "./desktopZoom";
import { useDeepLinks } from "./useDeepLinks";
import type { Session } from "./sessionKeys";
import { registerMemoryListener } from "./memoryListeners";
import { RoomMessageMemory, RoomScrollMemory, rememberRoomScroll } from "./roomSync";

vi.mock("./encryptedCache", () => ({
  bindEncryptedCache: vi.fn(),
  unbindEncryptedCache: vi.fn(),
  wipeEncryptedCache: vi.fn(async () => {}),
  purgeCachedSpace: vi.fn(async () => {}),
}));
const cache = await import("./encryptedCache");

type Win = Record<string, unknown>;
let auth: Session & AuthActions;
let path = "";

function Probe() {
  auth = useAuth();
  path = useLocation().pathname;
  return null;
}

function mount(extra: ReactNode = null) {
  return render(
    <MemoryRouter>
      <ToastProvider>
        <AuthProvider>
          <Probe />
          {extra}
        </AuthProvider>
      </ToastProvider>
    </MemoryRouter>,
  );
}

const north = { id: 1, name: "North", space_id: "north" };
const south = { id: 2, name: "South", space_id: "south" };
const user = { id: 7, email: "a@b.test", name: "A" };

beforeEach(() => {
  vi.clearAllMocks();
  localStorage.clear();
  EngineClient.reset();
});

afterEach(() => {
  delete (window as unknown as Win).__ovelaShell;
});

describe("AuthProvider", () => {
  it("restores from storage without a server call and configures the engine client", () => {
    const fetch = vi.spyOn(globalThis, "fetch");
    localStorage.setItem("ovela_token", "t1");
    localStorage.setItem("ovela_refresh", "r1");
    localStorage.setItem("ovela_space", "north");
    localStorage.setItem("ovela_agent", "ag1");
    localStorage.setItem("ovela_org", "[]");
    mount();
    expect(auth).toMatchObject({
      token: "t1",
      space: "north",
      agentId: "ag1",
      org: null,
      orgs: [],
    });
    expect(EngineClient.getSession()).toEqual({ token: "t1", refreshToken: "r1", space: "north" });
    expect(cache.bindEncryptedCache).toHaveBeenLastCalledWith("ag1", "north");
    expect(fetch).not.toHaveBeenCalled();
  });

  it("a login without a refresh token removes it and one without a user keeps the stored user", () => {
    localStorage.setItem("ovela_refresh", "old");
    localStorage.setItem("ovela_user", JSON.stringify(user));
    mount();
    act(() => auth.login({ token: "t", space: "north", agentId: "unknown" }));
    expect(localStorage.getItem("ovela_refresh")).toBeNull();
    expect(localStorage.getItem("ovela_session")).toBeNull();
    expect(auth.user).toEqual(user);
    expect(cache.bindEncryptedCache).toHaveBeenLastCalledWith(null, "north");
  });

  it("purges the cache of spaces that left the list, but never for an empty list", () => {
    mount();
    act(() => auth.login({ token: "t", space: "north", agentId: "a", orgs: [north, south] }));
    act(() => auth.setOrgs([]));
    expect(cache.purgeCachedSpace).not.toHaveBeenCalled();
    act(() => auth.setOrgs([north, south]));
    act(() => auth.setOrgs([north]));
    expect(cache.purgeCachedSpace).toHaveBeenCalledExactlyOnceWith("south");
    expect(JSON.parse(localStorage.getItem("ovela_orgs")!)).toEqual([north]);
  });

  it("merges an updated org into the list", () => {
    mount();
    act(() => auth.login({ token: "t", space: "north", agentId: "a", orgs: [north, south] }));
    act(() => auth.updateOrg({ id: 2, name: "South 2", space_id: "south", role: "owner" }));
    expect(auth.orgs[1]).toEqual({ ...south, name: "South 2", role: "owner" });
    expect(auth.org?.name).toBe("South 2");
  });

  it("a local logout removes the session keys and tab stores and tells other tabs", async () => {
    const heard: unknown[] = [];
    const other = new BroadcastChannel("ovela-auth");
    other.onmessage = (e) => heard.push(e.data);
    localStorage.setItem("ovela_tabs:north:a", "[]");
    localStorage.setItem("ovela_theme", "dark");
    mount();
    act(() =>
      auth.login({
        token: "t",
        space: "north",
        agentId: "a",
        refreshToken: "r",
        sessionToken: "s",
        user,
        org: north,
        orgs: [north],
      }),
    );
    RoomMessageMemory.set("general", { messages: [], hasMore: true });
    rememberRoomScroll("general", { globalIndex: 4, offsetFromTop: 0, atBottom: false });
    const told = { signIn: 0, signOut: 0 };
    const unregister = registerMemoryListener({
      signIn: () => (told.signIn += 1),
      signOut: () => (told.signOut += 1),
    });
    act(() => auth.logout());
    unregister();
    // The logout itself forgets the rooms; it does not wait for the dashboard to unmount.
    expect(RoomMessageMemory.peek("general")).toBeUndefined();
    expect(RoomScrollMemory.get("general")).toBeUndefined();
    expect(told).toEqual({ signIn: 0, signOut: 1 });
    expect(Object.keys(localStorage)).toEqual(["ovela_theme"]);
    expect(auth).toMatchObject({ token: null, space: null, orgs: [] });
    expect(cache.wipeEncryptedCache).toHaveBeenCalled();
    await vi.waitFor(() => expect(heard).toEqual([{ type: "logout" }]));
    other.close();
  });

  it("a logout from another tab signs out here without touching storage", async () => {
    mount();
    act(() => auth.login({ token: "t", space: "north", agentId: "a", refreshToken: "r" }));
    const other = new BroadcastChannel("ovela-auth");
    other.postMessage({ type: "logout" });
    await vi.waitFor(() => expect(auth.token).toBeNull());
    other.close();
    expect(localStorage.getItem("ovela_token")).toBe("t");
    expect(cache.unbindEncryptedCache).toHaveBeenCalled();
    expect(cache.wipeEncryptedCache).not.toHaveBeenCalled();
  });

  it.each([
    ["the same member", "a", "north", "t2"],
    ["another member", "b", "north", "t1"],
    ["another space", "a", "south", "t1"],
  ])(
    "adopts tokens another tab stored only for the same member and space: %s",
    (_, agent, space, token) => {
      mount();
      act(() => auth.login({ token: "t1", space: "north", agentId: "a", refreshToken: "r1" }));
      localStorage.setItem("ovela_agent", agent);
      localStorage.setItem("ovela_space", space);
      localStorage.setItem("ovela_token", "t2");
      localStorage.setItem("ovela_refresh", "r2");
      act(() => {
        window.dispatchEvent(
          new StorageEvent("storage", {
            key: "ovela_token",
            newValue: "t2",
            storageArea: localStorage,
          }),
        );
      });
      expect(auth.token).toBe(token);
      expect(EngineClient.getToken()).toBe(token);
    },
  );

  it.each([
    [403, { error: "Not a member" }, "Not a member"],
    [500, "not json", "Failed to switch organization"],
    [
      200,
      { sessionToken: "s", org: { space_id: "south" } },
      "Failed to connect to chat server. Please try again.",
    ],
  ])("a failed switch (%i) leaves the session as it was", async (status, body, message) => {
    vi.spyOn(globalThis, "fetch").mockResolvedValue(
      new Response(typeof body === "string" ? body : JSON.stringify(body), { status }),
    );
    mount();
    act(() => auth.login({ token: "t", space: "north", agentId: "a" }));
    await expect(auth.switchOrg(2)).rejects.toThrow(message);
    expect(auth.space).toBe("north");
  });

  it("a switch signs into the new space", async () => {
    const fetch = vi.spyOn(globalThis, "fetch").mockResolvedValue(
      new Response(
        JSON.stringify({
          sessionToken: "s2",
          membership: { ovela_token: "t2", ovela_refresh_token: "r2" },
          org: south,
          orgs: [north, south],
          user,
        }),
        { status: 200 },
      ),
    );
    mount();
    act(() => auth.login({ token: "t", space: "north", agentId: "a" }));
    let signIns = 0;
    const unregister = registerMemoryListener({ signIn: () => (signIns += 1) });
    await act(() => auth.switchOrg(2));
    unregister();
    expect(signIns).toBe(1);
    expect(JSON.parse(String(fetch.mock.calls[0]![1]!.body))).toEqual({ org_id: 2 });
    expect(auth).toMatchObject({
      token: "t2",
      space: "south",
      agentId: "unknown",
      sessionToken: "s2",
      org: south,
    });
  });

  it("shows a failed engine request as an error toast of the page's toast host", async () => {
    vi.spyOn(globalThis, "fetch").mockResolvedValue(
      new Response(JSON.stringify({ error: { message: "The room is archived" } }), {
        status: 409,
      }),
    );
    const view = mount();
    act(() => auth.login({ token: "t", space: "north", agentId: "a" }));
    await act(() => auth.ovelaFetch("/v1/spaces/north/rooms/general/messages"));
    expect(view.getByText("The room is archived")).toBeTruthy();
  });

  it("throws outside the provider", () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const State = () => (useAuthState(), null);
    const Actions = () => (useAuthActions(), null);
    expect(() => render(<State />)).toThrow("useAuthState must be used within AuthProvider");
    expect(() => render(<Actions />)).toThrow("useAuthActions must be used within AuthProvider");
  });
});

/** A fake desktop shell: answers commands and lets the test deliver events. */
function fakeShell(answers: Record<string, unknown> = {}) {
  const calls: { command: string; args: Record<string, unknown> }[] = [];
  const handlers = new Map<number, (event: unknown) => void>();
  let next = 1;
  (window as unknown as Win).__ovelaShell = {
    invoke: async (command: string, args: Record<string, unknown>) => {
      calls.push({ command, args });
      if (command === "plugin:event|listen") return 100 + (args.handler as number);
      return answers[command] ?? null;
    },
    callback: (fn: (event: unknown) => void) => {
      handlers.set(next, fn);
      return next++;
    },
    dropCallback: (id: number) => handlers.delete(id),
  };
  const deliver = (urls: string[]) =>
    act(() => {
      for (const [id, fn] of handlers)
        fn({ event: "deep-link://new-url", id: 100 + id, payload: urls });
    });
  return { calls, deliver };
}

function Links() {
  useDeepLinks();
  useDesktopZoom();
  return null;
}

describe("deep links and zoom in the desktop shell", () => {
  it("opens the start link's room; takes a sign-in callback only while one is pending", async () => {
    const shell = fakeShell({
      "plugin:deep-link|get_current": ["ovela://auth/callback?sessionToken=x", "ovela://room/dev"],
    });
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    vi.spyOn(console, "info").mockImplementation(() => {});
    mount(<Links />);
    await vi.waitFor(() => expect(path).toBe("/dashboard/rooms/dev"));
    await vi.waitFor(() =>
      expect(shell.calls.some((c) => c.command === "plugin:event|listen")).toBe(true),
    );

    shell.deliver(["ovela://auth/callback?sessionToken=s1"]);
    expect(warn).toHaveBeenCalledWith(
      "[deep-link] Auth callback received without a pending SSO flow, ignoring",
    );
    expect(localStorage.getItem("ovela_session")).toBeNull();

    googleSignInUrl();
    shell.deliver(["https://elsewhere.test", "ovela://auth/callback?sessionToken=s1"]);
    await vi.waitFor(() => expect(path).toBe("/create-org"));
    expect(localStorage.getItem("ovela_session")).toBe("s1");

    googleSignInUrl();
    shell.deliver(["ovela://auth/callback?sessionToken=s2&ovelaToken=t&spaceId=north&agentId=a"]);
    await vi.waitFor(() => expect(path).toBe("/dashboard"));
    expect(auth).toMatchObject({ token: "t", space: "north", agentId: "a", sessionToken: "s2" });
  });

  it("Ctrl+= at 1.5 stays and writes nothing; Ctrl+0 returns to 0.9", async () => {
    localStorage.setItem("ovela_app_zoom", "1.5");
    const shell = fakeShell();
    mount(<Links />);
    const zooms = () =>
      shell.calls
        .filter((c) => c.command === "plugin:webview|set_webview_zoom")
        .map((c) => c.args.value);
    await vi.waitFor(() => expect(zooms()).toEqual([1.5]));
    const setItem = vi.spyOn(Storage.prototype, "setItem");
    window.dispatchEvent(new KeyboardEvent("keydown", { key: "=", ctrlKey: true }));
    expect(setItem).not.toHaveBeenCalled();
    window.dispatchEvent(new KeyboardEvent("keydown", { key: "0", ctrlKey: true }));
    expect(localStorage.getItem("ovela_app_zoom")).toBe("0.9");
    await vi.waitFor(() => expect(zooms()).toEqual([1.5, 0.9]));
  });
});
