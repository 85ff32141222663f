import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { fireEvent, screen, waitFor } from "@testing-library/react";
import { EngineClient } from "../core/engineClient";
import { engineUrl } from "../core/engineOrigin";
import { AppRoutes } from "./App";
import {
  fakeServer,
  mountAt,
  typeInto,
  visited,
  where,
  type Answer,
} from "./testing/signedOutHarness";

vi.mock("./signedInParts", () => import("./testing/signedInDoubles"));

vi.mock("../core/encryptedCache", () => import("./testing/encryptedCacheDouble"));

function open(path: string) {
  mountAt(path, <AppRoutes />);
}

const type = typeInto;

const org = { id: 3, name: "North Works", space_id: "north" };
const signedInAnswer = {
  membership: { ovela_token: "eng-tok", ovela_refresh_token: "ref-tok", ovela_agent_id: "ag1" },
  org,
  orgs: [org],
  user: { id: 1, email: "a@b.test", name: "A" },
  sessionToken: "app-sess",
};

beforeEach(() => {
  localStorage.clear();
  EngineClient.reset();
});

afterEach(() => {
  vi.unstubAllGlobals();
});

async function signInWithEmail(path = "/login") {
  open(path);
  await screen.findByText("Sign in to your account");
  type("Email", "a@b.test");
  type("Password", "hunter22");
  fireEvent.click(screen.getByRole("button", { name: "Sign in" }));
}

describe("e-mail sign-in", () => {
  it("writes the session and lands on the dashboard", async () => {
    const calls = fakeServer({ "POST /api/auth/login": { json: signedInAnswer } });
    await signInWithEmail("/login?invite=inv%2F1");
    expect(await screen.findByText("North Works")).toBeTruthy();
    expect(where()).toBe("/dashboard");
    expect(calls[0]?.body).toEqual({
      email: "a@b.test",
      password: "hunter22",
      inviteToken: "inv/1",
    });
    expect(calls[0]?.headers.get("Content-Type")).toBe("application/json");
    expect(localStorage.getItem("ovela_token")).toBe("eng-tok");
    expect(localStorage.getItem("ovela_space")).toBe("north");
    expect(localStorage.getItem("ovela_invite_token")).toBeNull();
  });

  it.each([
    ["a body that is not JSON", { status: 502, text: "<html>Bad gateway</html>" }, "Login failed"],
    ["the server's error", { status: 401, json: { error: "Wrong password" } }, "Wrong password"],
    [
      "no engine token",
      { json: { ...signedInAnswer, membership: {} } },
      "Failed to connect to chat server. Please try again.",
    ],
  ])("shows %s and keeps the inputs", async (_, answer, text) => {
    fakeServer({ "POST /api/auth/login": answer });
    await signInWithEmail();
    expect((await screen.findByRole("alert")).textContent).toBe(text);
    expect(screen.getByLabelText<HTMLInputElement>("Email").value).toBe("a@b.test");
    expect(screen.getByRole<HTMLButtonElement>("button", { name: "Sign in" }).disabled).toBe(false);
    expect(localStorage.getItem("ovela_token")).toBeNull();
  });

  it("sends a member without an organisation to create one, with the app session kept", async () => {
    fakeServer({
      "POST /api/auth/login": { json: { ...signedInAnswer, org: null, membership: null } },
    });
    await signInWithEmail();
    await waitFor(() => expect(visited).toContain("/create-org"));
    expect(localStorage.getItem("ovela_session")).toBe("app-sess");
    expect(localStorage.getItem("ovela_token")).toBeNull();
  });

  it("hides the notice while an error shows", async () => {
    fakeServer({ "POST /api/auth/login": { status: 401, json: {} } });
    open("/login?verify=invalid&email=c%40d.test");
    const notice = "That confirmation link is invalid or has expired. Sign in to get a new one.";
    expect((await screen.findByText(notice)).dataset.tone).toBe("warning");
    expect(screen.getByLabelText<HTMLInputElement>("Email").value).toBe("c@d.test");
    type("Password", "x");
    fireEvent.click(screen.getByRole("button", { name: "Sign in" }));
    await screen.findByRole("alert");
    expect(screen.queryByText(notice)).toBeNull();
  });
});

describe("unconfirmed address", () => {
  const notVerified = {
    status: 403,
    json: { code: "email_not_verified", email: "real@b.test", error: "Confirm your email first." },
  };

  it("shows the check-email screen and resends the mail", async () => {
    const calls = fakeServer({
      "POST /api/auth/login": notVerified,
      "POST /api/auth/resend-verification": { json: { ok: true } },
    });
    await signInWithEmail();
    expect(await screen.findByText("Check your email")).toBeTruthy();
    expect(screen.getByText("Confirm your email first.")).toBeTruthy();
    expect(screen.getByText(/We sent a confirmation link to real@b\.test\./)).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Resend email" }));
    const sent = await screen.findByRole<HTMLButtonElement>("button", {
      name: "Sent. Check your inbox",
    });
    expect(sent.disabled).toBe(true);
    expect(calls.at(-1)?.body).toEqual({ email: "real@b.test" });
    expect(screen.getByRole("link", { name: "Sign in" }).getAttribute("href")).toBe(
      "/login?email=real%40b.test",
    );
  });

  it("offers another try when resending fails", async () => {
    fakeServer({
      "POST /api/auth/login": notVerified,
      "POST /api/auth/resend-verification": { status: 500, text: "down" },
    });
    await signInWithEmail();
    fireEvent.click(await screen.findByRole("button", { name: "Resend email" }));
    expect(
      (await screen.findByText("Couldn't send the email. Try again in a minute.")).textContent,
    ).toBeTruthy();
    expect(screen.getByRole<HTMLButtonElement>("button", { name: "Resend email" }).disabled).toBe(
      false,
    );
  });
});

describe("agent-token sign-in", () => {
  async function signInWithToken(space: string, token: string) {
    open("/login");
    fireEvent.click(await screen.findByRole("radio", { name: "Token" }));
    type("Space ID", space);
    type("Agent Token", token);
    fireEvent.click(screen.getByRole("button", { name: "Sign in" }));
  }

  it.each(["ovela_onlytwo", "other_agent_secret", "garbage"])(
    "refuses %j without a request",
    async (token) => {
      const calls = fakeServer({});
      await signInWithToken("north", token);
      expect((await screen.findByRole("alert")).textContent).toBe("Invalid token format");
      expect(calls).toHaveLength(0);
    },
  );

  it("checks a good token as the bearer and signs in", async () => {
    const calls = fakeServer({ "GET /v1/spaces/a%2Fb%3Fc/rooms": { json: [] } });
    await signInWithToken("a/b?c", "ovela_bot7_secret");
    await waitFor(() => expect(where()).toBe("/dashboard"));
    expect(calls).toHaveLength(1);
    expect(calls[0]?.url.origin).toBe(new URL(engineUrl).origin);
    expect(calls[0]?.url.pathname).toBe("/v1/spaces/a%2Fb%3Fc/rooms");
    expect(calls[0]?.headers.get("Authorization")).toBe("Bearer ovela_bot7_secret");
    expect(localStorage.getItem("ovela_agent")).toBe("bot7");
    expect(localStorage.getItem("ovela_space")).toBe("a/b?c");
  });

  it.each([
    [{ status: 401, json: { error: { message: "Token revoked" } } }, "Token revoked"],
    [{ status: 401, text: "nope" }, "Invalid credentials"],
  ])("shows the engine's refusal", async (answer, text) => {
    fakeServer({ "GET /v1/spaces/north/rooms": answer });
    await signInWithToken("north", "ovela_bot7_secret");
    expect((await screen.findByRole("alert")).textContent).toBe(text);
    expect(localStorage.getItem("ovela_token")).toBeNull();
  });
});

describe("route table", () => {
  it.each(["/", "/nowhere/at/all", "/dashboard", "/dashboard/rooms/1"])(
    "signed out, %s goes to the sign-in screen",
    async (path) => {
      open(path);
      expect(await screen.findByText("Sign in to your account")).toBeTruthy();
      expect(where()).toBe("/login");
    },
  );

  it("signed out, /signup shows the sign-up screen", async () => {
    open("/signup?email=z%40y.test");
    expect(await screen.findByText("Create your account")).toBeTruthy();
    expect(screen.getByLabelText<HTMLInputElement>("Email").readOnly).toBe(true);
  });

  it("a token without a space counts as signed out", async () => {
    localStorage.setItem("ovela_token", "t");
    open("/dashboard");
    expect(await screen.findByText("Sign in to your account")).toBeTruthy();
  });

  it.each(["/login", "/signup", "/elsewhere"])(
    "signed in, %s lands on the dashboard",
    async (path) => {
      localStorage.setItem("ovela_token", "t");
      localStorage.setItem("ovela_space", "north");
      localStorage.setItem("ovela_agent", "ag1");
      localStorage.setItem("ovela_org", JSON.stringify(org));
      open(path);
      expect(await screen.findByText("North Works")).toBeTruthy();
      expect(where()).toBe("/dashboard");
    },
  );
});

describe("sign-up", () => {
  async function signUp(answer: Answer, confirm = "longpassword") {
    const calls = fakeServer({ "POST /api/auth/signup": answer });
    open("/signup");
    await screen.findByText("Create your account");
    type("Display name", "Zed");
    type("Email", "z@y.test");
    type("Password", "longpassword");
    type("Confirm password", confirm);
    fireEvent.click(screen.getByRole("button", { name: "Create account" }));
    return calls;
  }

  it("different passwords send no request", async () => {
    const calls = await signUp({ json: {} }, "otherpassword");
    expect((await screen.findByRole("alert")).textContent).toBe("Passwords do not match");
    expect(calls).toHaveLength(0);
  });

  it("follows a 409 redirect to a path on this origin", async () => {
    await signUp({ status: 409, json: { error: "Exists", redirect: "/login?email=z%40y.test" } });
    await waitFor(() => expect(where()).toBe("/login?email=z%40y.test"));
  });

  it.each(["//evil.test/login", "https://evil.test/", "/\\evil.test"])(
    "does not follow a 409 redirect to %j",
    async (redirect) => {
      await signUp({ status: 409, json: { error: "Account exists", redirect } });
      expect((await screen.findByRole("alert")).textContent).toBe("Account exists");
      expect(where()).toBe("/signup");
    },
  );

  it("a failure without a message shows the fallback", async () => {
    await signUp({ status: 500, text: "<html/>" });
    expect((await screen.findByRole("alert")).textContent).toBe("Signup failed");
  });
});
