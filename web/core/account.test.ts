import { describe, expect, it } from "vitest";
import { accountErrorMessage, AccountError, isValidUsername } from "./account";

describe("account error texts", () => {
  it.each([
    ["confirm_mismatch", 400, "That isn’t your account’s email."],
    ["sole_owner", 409, "You’re the only owner of a space that has other members."],
    ["space_not_active", 409, "That message is in another workspace. Open it there and try again."],
    ["confirm_mismatch", 429, "That isn’t your account’s email."],
    [null, 429, "Too many reports. Try again in a while."],
    [null, 403, "That message can’t be reported from here."],
    ["whatever", 404, "That message can’t be reported from here."],
    [null, 500, "Something went wrong. Try again."],
    ["Bad request", 400, "Something went wrong. Try again."],
  ])("code %j, status %i → %j", (code, status, text) => {
    expect(accountErrorMessage(code, status)).toBe(text);
  });

  it.each([
    [
      {
        error: "sole_owner",
        code: "ignored",
        spaces: [{ space_id: "a", name: "A" }, { space_id: 1, name: "B" }, null],
      },
      "sole_owner",
      [{ space_id: "a", name: "A" }],
    ],
    [{ error: { message: "x" }, code: "confirm_mismatch" }, "confirm_mismatch", []],
    [{ code: 7 }, null, []],
    ["not json", null, []],
  ])("reads %j", async (body, code, spaces) => {
    const res = new Response(typeof body === "string" ? body : JSON.stringify(body), {
      status: 409,
    });
    const error = await AccountError.from(res);
    expect([error.status, error.code, error.spaces]).toEqual([409, code, spaces]);
    expect(error.message).toBe(accountErrorMessage(code, 409));
  });
});

describe("isValidUsername", () => {
  it.each([
    ["a", true],
    ["atlas.v2_dev-1", true],
    ["9lives", true],
    ["a".repeat(128), true],
    ["", false],
    ["-atlas", false],
    [".atlas", false],
    ["Atlas", false],
    ["atlas bot", false],
    ["a".repeat(129), false],
  ])("%j → %s", (name, ok) => {
    expect(isValidUsername(name)).toBe(ok);
  });
});
