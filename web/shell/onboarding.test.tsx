import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { fireEvent, screen, waitFor } from "@testing-library/react";
import { EngineClient } from "../core/engineClient";
import { logger } from "../core/logger";
import { AppRoutes } from "./App";
import { EDITIONS, inviteProblem } from "./authRules";
import {
  fakeServer,
  mountAt,
  typeInto as type,
  where,
  type Answer,
} from "./testing/signedOutHarness";

vi.mock("./signedInParts", () => import("./testing/signedInDoubles"));

vi.mock("../core/encryptedCache", () => import("./testing/encryptedCacheDouble"));

const open = (path: string) => mountAt(path, <AppRoutes />);
const click = (name: string) => fireEvent.click(screen.getByRole("button", { name }));
const button = (name: string) => screen.getByRole<HTMLButtonElement>("button", { name });
const linkTo = (name: string) => screen.getByRole("link", { name }).getAttribute("href");

const north = { id: 3, name: "North Works", space_id: "north" };
const harbor = { id: 7, name: "Harbor Goods", space_id: "harbor" };

function signedIn(org = north, orgs = [org]) {
  localStorage.setItem("ovela_token", "eng-tok");
  localStorage.setItem("ovela_space", org.space_id);
  localStorage.setItem("ovela_agent", "ag1");
  localStorage.setItem("ovela_session", "app-sess");
  localStorage.setItem("ovela_org", JSON.stringify(org));
  localStorage.setItem("ovela_orgs", JSON.stringify(orgs));
  localStorage.setItem("ovela_user", JSON.stringify({ id: 1, email: "a@b.test", name: "A" }));
}

beforeEach(() => {
  localStorage.clear();
  EngineClient.reset();
});

afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe("forgot password", () => {
  it("sends the address and says the same whether or not the account exists", async () => {
    const calls = fakeServer({ "POST /api/auth/forgot-password": { json: { success: true } } });
    open("/forgot-password?email=a%40b.test");
    expect(await screen.findByText("We'll email you a link to choose a new one")).toBeTruthy();
    expect(screen.getByLabelText<HTMLInputElement>("Email").value).toBe("a@b.test");
    type("Email", "c+d@e.test");
    click("Send reset link");
    expect(await screen.findByText("Check your email")).toBeTruthy();
    expect(screen.getByText(/sent it a link to reset the password/).textContent).toBe(
      "If an account exists for c+d@e.test, we sent it a link to reset the password. Open it, choose a new password, then sign in here. The link expires in an hour.",
    );
    expect(calls[0]?.body).toEqual({ email: "c+d@e.test" });
    expect(calls[0]?.headers.get("Content-Type")).toBe("application/json");
    expect(linkTo("Back to sign in")).toBe("/login?email=c%2Bd%40e.test");
  });

  it.each<[string, Answer, string]>([
    [
      "the server's error",
      { status: 429, json: { error: "Too many requests" } },
      "Too many requests",
    ],
    ["a body that is not JSON", { status: 502, text: "<html>" }, "Something went wrong"],
    ["a network failure", { fail: true }, "Something went wrong"],
  ])("shows %s and stays on the form", async (_, answer, text) => {
    fakeServer({ "POST /api/auth/forgot-password": answer });
    open("/forgot-password");
    expect(linkTo("Back to sign in")).toBe("/login");
    type("Email", "a@b.test");
    click("Send reset link");
    expect((await screen.findByRole("alert")).textContent).toBe(text);
    expect(button("Send reset link").disabled).toBe(false);
  });
});

describe("reset password", () => {
  it("shows the invalid view at once without a token, and sends no request", async () => {
    const calls = fakeServer({});
    open("/reset-password");
    expect(
      await screen.findByText("This reset link is invalid, already used, or has expired."),
    ).toBeTruthy();
    expect(linkTo("Request a new link")).toBe("/forgot-password");
    expect(linkTo("Back to sign in")).toBe("/login");
    expect(calls).toEqual([]);
  });

  it("checks the encoded token, then sets the password and returns to sign-in with the notice", async () => {
    const calls = fakeServer({
      "GET /api/auth/reset-password": { json: { valid: true } },
      "POST /api/auth/reset-password": { json: { success: true, email: "a@b.test" } },
    });
    open("/reset-password?token=pr%2F1%262");
    expect(screen.getByRole("status", { name: "Checking the link" })).toBeTruthy();
    const first = await screen.findByLabelText<HTMLInputElement>("New password");
    expect(calls[0]?.url.search).toBe("?token=pr%2F1%262");
    expect(first.autocomplete).toBe("new-password");
    expect(first.minLength).toBe(8);
    expect(screen.getByText("Minimum 8 characters")).toBeTruthy();
    type("New password", "longpass1");
    type("Confirm new password", "longpass1");
    click("Set new password");
    await waitFor(() => expect(where()).toBe("/login?notice=password_reset&email=a%40b.test"));
    expect(calls[1]?.body).toEqual({ token: "pr/1&2", password: "longpass1" });
    expect(
      await screen.findByText("Password changed. Sign in with your new password."),
    ).toBeTruthy();
  });

  it.each<[string, Answer]>([
    ["a network failure", { fail: true }],
    ["an answer that is not JSON", { status: 502, text: "Bad gateway" }],
  ])("offers another try when the check meets %s", async (_, answer) => {
    const routes: Record<string, Answer> = { "GET /api/auth/reset-password": answer };
    fakeServer(routes);
    open("/reset-password?token=t1");
    expect(
      await screen.findByText(
        "We couldn't check this link just now. Check your connection and try again.",
      ),
    ).toBeTruthy();
    routes["GET /api/auth/reset-password"] = { json: { valid: true } };
    click("Try again");
    expect(await screen.findByLabelText("New password")).toBeTruthy();
  });

  async function validForm(post: Answer) {
    const calls = fakeServer({
      "GET /api/auth/reset-password": { json: { valid: true } },
      "POST /api/auth/reset-password": post,
    });
    open("/reset-password?token=t1");
    await screen.findByLabelText("New password");
    type("New password", "longpass1");
    type("Confirm new password", "longpass1");
    return calls;
  }

  it("stops at different passwords without a request", async () => {
    const calls = await validForm({ json: {} });
    type("Confirm new password", "longpass2");
    click("Set new password");
    expect((await screen.findByRole("alert")).textContent).toBe("Passwords do not match");
    expect(calls.filter((c) => c.method === "POST")).toEqual([]);
  });

  it("switches to the invalid view when the link is rejected on submit", async () => {
    await validForm({ status: 400, json: { code: "invalid_token", error: "No longer valid" } });
    click("Set new password");
    expect(
      await screen.findByText("This reset link is invalid, already used, or has expired."),
    ).toBeTruthy();
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it.each<[string, Answer, string]>([
    ["the server's error", { status: 400, json: { error: "Too short" } }, "Too short"],
    ["no error", { status: 500, text: "" }, "Could not reset the password"],
    ["a network failure", { fail: true }, "Something went wrong"],
  ])("shows %s and keeps the form", async (_, answer, text) => {
    await validForm(answer);
    click("Set new password");
    expect((await screen.findByRole("alert")).textContent).toBe(text);
    expect(button("Set new password").disabled).toBe(false);
  });
});

describe("create organisation", () => {
  const created = { id: 9, name: "Acme", space_id: "acme-1", product: "business" };
  const createdAnswer = {
    membership: { ovela_token: "new-tok", ovela_refresh_token: "new-ref", ovela_agent_id: "ag9" },
    org: created,
    user: { id: 1, email: "a@b.test", name: "A" },
    sessionToken: "sess-2",
  };

  it("sends a visitor without a valid app session to sign-in", async () => {
    fakeServer({ "GET /api/me": { status: 401, json: { error: "Not signed in" } } });
    open("/create-org");
    await waitFor(() => expect(where()).toBe("/login"));
  });

  it("offers the editions with Teams chosen and keeps blank names from being sent", async () => {
    const calls = fakeServer({ "GET /api/me": { json: {} } });
    localStorage.setItem("ovela_session", "app-sess");
    open("/create-org");
    const nameInput = await screen.findByLabelText<HTMLInputElement>("Organization name");
    expect(document.activeElement).toBe(nameInput);
    expect(nameInput.maxLength).toBe(128);
    expect(screen.getByText("This will be your team's workspace name")).toBeTruthy();
    const group = screen.getByRole("radiogroup", { name: "What is it for?" });
    const radios = [...group.querySelectorAll('[role="radio"]')];
    expect(radios.map((r) => [r.textContent, r.getAttribute("aria-checked")])).toEqual(
      EDITIONS.map((e) => [`${e.title}${e.text}`, String(e.value === "teams")]),
    );
    expect(button("Create organization").disabled).toBe(true);
    type("Organization name", "   ");
    expect(button("Create organization").disabled).toBe(true);
    fireEvent.submit(nameInput.form!);
    expect(calls.filter((c) => c.method === "POST")).toEqual([]);
    expect(screen.queryByRole("link", { name: /^Back to/ })).toBeNull();
  });

  it("creates it, keeps the other organisations and opens the dashboard in the new one", async () => {
    signedIn(north, [north, harbor]);
    const calls = fakeServer({
      "GET /api/me": { json: {} },
      "POST /api/orgs": { json: createdAnswer },
    });
    open("/create-org");
    await screen.findByLabelText("Organization name");
    expect(linkTo("Back to North Works")).toBe("/dashboard");
    fireEvent.click(screen.getByRole("radio", { name: /Business/ }));
    type("Organization name", "  Acme  ");
    click("Create organization");
    await waitFor(() => expect(where()).toBe("/dashboard"));
    const post = calls.find((c) => c.method === "POST");
    expect(post?.body).toEqual({ name: "Acme", product: "business" });
    expect(localStorage.getItem("ovela_token")).toBe("new-tok");
    expect(localStorage.getItem("ovela_space")).toBe("acme-1");
    expect(localStorage.getItem("ovela_session")).toBe("sess-2");
    expect(JSON.parse(localStorage.getItem("ovela_orgs")!)).toEqual([north, harbor, created]);
    expect(await screen.findByText("Acme")).toBeTruthy();
  });

  it.each<[string, Answer, string]>([
    ["the server's error", { status: 400, json: { error: "Name taken" } }, "Name taken"],
    ["no error", { status: 500, text: "oops" }, "Failed to create organization"],
    [
      "no credentials",
      { json: { ...createdAnswer, membership: null } },
      "Organization created but credentials not available",
    ],
    ["a network failure", { fail: true }, "Failed to fetch"],
  ])("shows %s and stays", async (_, answer, text) => {
    localStorage.setItem("ovela_session", "app-sess");
    fakeServer({ "GET /api/me": { json: {} }, "POST /api/orgs": answer });
    open("/create-org");
    await screen.findByLabelText("Organization name");
    type("Organization name", "Acme");
    click("Create organization");
    expect((await screen.findByRole("alert")).textContent).toBe(text);
    expect(button("Create organization").disabled).toBe(false);
    expect(where()).toBe("/create-org");
  });
});

describe("invitation", () => {
  const details = {
    valid: true,
    invitedBy: "Dana",
    agentName: "Harbor Helper",
    spaceName: "Harbor Goods",
    email: "new+1@x.test",
  };

  it("stores the token and offers sign-up and sign-in to a signed-out visitor", async () => {
    const calls = fakeServer({ "GET /api/invites/inv%2F1": { json: details } });
    open("/invite/inv%2F1");
    expect(await screen.findByText("You've been invited")).toBeTruthy();
    expect(calls[0]?.url.pathname).toBe("/api/invites/inv%2F1");
    expect(localStorage.getItem("ovela_invite_token")).toBe("inv/1");
    expect(screen.getByText(/invited you to manage/).textContent).toBe(
      "Dana invited you to manage Harbor Helper in Harbor Goods",
    );
    expect(linkTo("Sign up to accept")).toBe("/signup?invite=inv%2F1&email=new%2B1%40x.test");
    expect(linkTo("I already have an account")).toBe(
      "/login?invite=inv%2F1&email=new%2B1%40x.test",
    );
    expect(screen.getByText("Invitation sent to new+1@x.test")).toBeTruthy();
    expect(screen.queryByRole("button", { name: "Accept invitation" })).toBeNull();
  });

  it.each(["expired", "used", "not_found", "invalid", "surprise", undefined])(
    "shows the texts of reason %s",
    async (reason) => {
      fakeServer({ "GET /api/invites/inv1": { status: 410, json: { valid: false, reason } } });
      open("/invite/inv1");
      const { title, message } = inviteProblem(reason);
      expect(await screen.findByRole("heading", { name: title })).toBeTruthy();
      expect(screen.getByText(message)).toBeTruthy();
      expect(linkTo("Go to login")).toBe("/login");
    },
  );

  it("maps the reasons to their titles", () => {
    expect(
      ["expired", "used", "not_found", "invalid", "other", null].map((r) => inviteProblem(r).title),
    ).toEqual([
      "Invite expired",
      "Invite already used",
      "Invite not found",
      "Invalid invite",
      "Invalid invite",
      "Invalid invite",
    ]);
  });

  it("logs a lookup that fails on the network and shows Invalid invite", async () => {
    const error = vi.spyOn(logger, "error").mockImplementation(() => {});
    fakeServer({ "GET /api/invites/inv1": { fail: true } });
    open("/invite/inv1");
    expect(await screen.findByRole("heading", { name: "Invalid invite" })).toBeTruthy();
    expect(error).toHaveBeenCalledWith(
      "invite",
      "Failed to load invite details",
      expect.any(TypeError),
    );
  });

  it("accepts for a signed-in member, switches to the new organisation and opens the dashboard", async () => {
    signedIn();
    localStorage.setItem("ovela_invite_token", "old");
    const calls = fakeServer({
      "GET /api/invites/inv1": { json: details },
      "POST /api/invites/inv1/redeem": { json: { orgId: 7 } },
      "POST /api/orgs/switch": {
        json: {
          sessionToken: "sess-h",
          membership: { ovela_token: "tok-h", ovela_agent_id: "hb-a" },
          org: harbor,
          orgs: [north, harbor],
        },
      },
    });
    open("/invite/inv1");
    await screen.findByText("You've been invited");
    expect(screen.queryByRole("link", { name: "Sign up to accept" })).toBeNull();
    click("Accept invitation");
    await waitFor(() => expect(where()).toBe("/dashboard"));
    const redeem = calls.find((c) => c.url.pathname.endsWith("/redeem"));
    expect(redeem?.headers.get("Content-Type")).toBe("application/json");
    expect(calls.find((c) => c.url.pathname === "/api/orgs/switch")?.body).toEqual({ org_id: 7 });
    expect(localStorage.getItem("ovela_space")).toBe("harbor");
    expect(localStorage.getItem("ovela_invite_token")).toBeNull();
    expect(await screen.findByText("Harbor Goods")).toBeTruthy();
  });

  it.each<[string, Answer, string]>([
    ["the server's error", { status: 410, json: { error: "No longer valid" } }, "No longer valid"],
    ["no error", { status: 500, text: "" }, "Failed to accept invite"],
    ["a network failure", { fail: true }, "Failed to fetch"],
  ])("shows %s when accepting fails", async (_, answer, text) => {
    signedIn();
    fakeServer({
      "GET /api/invites/inv1": { json: details },
      "POST /api/invites/inv1/redeem": answer,
    });
    open("/invite/inv1");
    await screen.findByText("You've been invited");
    click("Accept invitation");
    expect((await screen.findByRole("alert")).textContent).toBe(text);
    expect(button("Accept invitation").disabled).toBe(false);
    expect(localStorage.getItem("ovela_invite_token")).toBe("inv1");
  });
});
