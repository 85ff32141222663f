import { describe, expect, it } from "vitest";
import { isLocalPath, noticeFor, parseAgentToken, pathWithQuery, readBody } from "./authRules";

describe("sign-in notices", () => {
  it.each([
    ["notice=password_reset", "good", "Password changed. Sign in with your new password."],
    ["verify=ok", "good", "Email confirmed. Sign in to continue."],
    [
      "verify=invalid",
      "warning",
      "That confirmation link is invalid or has expired. Sign in to get a new one.",
    ],
    [
      "notice=password_reset&verify=invalid",
      "good",
      "Password changed. Sign in with your new password.",
    ],
  ])("%s", (query, tone, text) => {
    expect(noticeFor(new URLSearchParams(query))).toEqual({ tone, text });
  });

  it.each(["", "notice=toString", "verify=nope", "notice=__proto__"])("%s shows none", (query) => {
    expect(noticeFor(new URLSearchParams(query))).toBeNull();
  });
});

describe("agent tokens", () => {
  it("reads the agent id", () => {
    expect(parseAgentToken("ovela_bot7_s3cr_et")).toEqual({
      token: "ovela_bot7_s3cr_et",
      agentId: "bot7",
    });
  });

  it.each(["ovela_bot7", "other_bot7_secret", ""])("refuses %j", (text) => {
    expect(parseAgentToken(text)).toBeNull();
  });
});

describe("server-given redirects", () => {
  it.each([
    ["/invite/abc", true],
    ["/login?email=a%40b.test", true],
    ["//evil.test/x", false],
    ["/\\evil.test", false],
    ["https://evil.test/", false],
    ["javascript:alert(1)", false],
    ["invite/abc", false],
    [42, false],
  ])("%j local: %s", (value, local) => {
    expect(isLocalPath(value)).toBe(local);
  });
});

describe("answer bodies and addresses", () => {
  it.each(["<html>oops</html>", "", "[1,2]", "null"])("%j reads as empty", async (text) => {
    expect(await readBody(new Response(text, { status: 500 }))).toEqual({});
  });

  it("encodes query values", () => {
    expect(pathWithQuery("/signup", { invite: "a&b=c", email: "x+y@z.test" })).toBe(
      "/signup?invite=a%26b%3Dc&email=x%2By%40z.test",
    );
  });
});
