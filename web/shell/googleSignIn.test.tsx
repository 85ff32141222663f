import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, fireEvent, screen, waitFor } from "@testing-library/react";
import { Route, Routes } from "react-router";
import { EngineClient } from "../core/engineClient";
import { openExternal } from "../core/externalLink";
import { isDesktopShell } from "../core/platform";
import { GOOGLE_RETURN_MS } from "./authParts";
import LoginPage from "./LoginPage";
import SignupPage from "./SignupPage";
import { fakeServer, mountAt, typeInto, where } from "./testing/signedOutHarness";

vi.mock("../core/encryptedCache", () => import("./testing/encryptedCacheDouble"));
vi.mock("../core/externalLink", async (original) => ({
  ...(await original<typeof import("../core/externalLink")>()),
  openExternal: vi.fn(async () => {}),
}));
vi.mock("../core/platform", async (original) => ({
  ...(await original<typeof import("../core/platform")>()),
  isDesktopShell: vi.fn(() => false),
}));

function open(path: string) {
  mountAt(
    path,
    <Routes>
      <Route path="/login" element={<LoginPage />} />
      <Route path="/signup" element={<SignupPage />} />
      <Route path="*" element={null} />
    </Routes>,
  );
}

beforeEach(() => {
  localStorage.clear();
  EngineClient.reset();
});

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe("Google sign-in from the desktop", () => {
  it("opens the system browser with the desktop return address and waits", async () => {
    vi.mocked(isDesktopShell).mockReturnValue(true);
    open("/login?invite=inv%261");
    const button = screen.getByRole<HTMLButtonElement>("button", { name: "Sign in with Google" });
    vi.useFakeTimers();
    fireEvent.click(button);

    const address = new URL(vi.mocked(openExternal).mock.calls[0]?.[0] ?? "");
    expect(address.pathname).toBe("/api/auth/google");
    expect(address.searchParams.get("redirect_uri")).toBe("ovela://auth/callback");
    expect(address.searchParams.get("invite")).toBe("inv&1");
    expect(button.textContent).toContain("Waiting for Google...");
    expect(button.disabled).toBe(true);

    act(() => {
      document.dispatchEvent(new Event("visibilitychange"));
      vi.advanceTimersByTime(GOOGLE_RETURN_MS - 1);
    });
    expect(button.disabled).toBe(true);
    act(() => vi.advanceTimersByTime(1));
    expect(button.disabled).toBe(false);
    expect(button.textContent).toContain("Sign in with Google");
  });
});

describe("the end of a browser Google sign-in", () => {
  const me = {
    membership: { ovela_token: "eng", ovela_refresh_token: "ref", ovela_agent_id: "ag" },
    org: { id: 1, name: "North", space_id: "north" },
    orgs: [],
    user: { id: 1, email: "a@b.test", name: "A" },
  };

  it("signs in and opens the dashboard", async () => {
    localStorage.setItem("ovela_invite_token", "inv");
    fakeServer({ "GET /api/me": { json: me } });
    open("/login?googleAuth=1");
    await waitFor(() => expect(where()).toBe("/dashboard"));
    expect(localStorage.getItem("ovela_token")).toBe("eng");
    expect(localStorage.getItem("ovela_refresh")).toBe("ref");
    expect(localStorage.getItem("ovela_invite_token")).toBeNull();
  });

  it("sends a member without a workspace to create one", async () => {
    fakeServer({ "GET /api/me": { json: { ...me, org: null } } });
    open("/login?googleAuth=1");
    await waitFor(() => expect(where()).toBe("/create-org"));
    expect(localStorage.getItem("ovela_token")).toBeNull();
  });

  it("reports a failed request", async () => {
    vi.stubGlobal(
      "fetch",
      vi.fn(async () => Promise.reject(new TypeError("offline"))),
    );
    open("/login?googleAuth=1");
    expect((await screen.findByRole("alert")).textContent).toBe(
      "Google sign-in failed. Please try again.",
    );
    expect(where()).toBe("/login");
  });
});

describe("sign-up with an invitation", () => {
  it("asks to confirm the address and shows the unapplied invitation's message", async () => {
    const calls = fakeServer({
      "POST /api/auth/signup": {
        json: {
          verificationRequired: true,
          invite: { success: false, message: "That invitation has expired." },
        },
      },
    });
    open("/signup?invite=inv9");
    expect(screen.getByText("Sign up to accept your invitation")).toBeTruthy();
    for (const [label, value] of [
      ["Display name", "Zed"],
      ["Email", "z@y.test"],
      ["Password", "longpassword"],
      ["Confirm password", "longpassword"],
    ] as const) {
      typeInto(label, value);
    }
    fireEvent.click(screen.getByRole("button", { name: "Create account" }));
    expect(await screen.findByText("Check your email")).toBeTruthy();
    expect(screen.getByText("That invitation has expired.")).toBeTruthy();
    expect(calls[0]?.body).toMatchObject({
      inviteToken: "inv9",
    });
    expect(localStorage.getItem("ovela_invite_token")).toBe("inv9");
  });
});
