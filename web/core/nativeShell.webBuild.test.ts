// The same module in the web build: no shell globals, so every call answers
// a clean "not in the desktop shell" error and nothing else happens.

import { describe, expect, it } from "vitest";
import { emit, hasNativeShell, invoke, listen, unlisten } from "./nativeShell";

describe("outside the desktop shell", () => {
  it("knows it is not there", () => {
    expect(hasNativeShell()).toBe(false);
  });

  it.each([
    ["invoke", () => invoke("plugin:app|version"), "plugin:app|version"],
    ["listen", () => listen("deep-link://new-url", () => {}), "plugin:event|listen"],
    ["unlisten", () => unlisten("deep-link://new-url", 1), "plugin:event|unlisten"],
    ["emit", () => emit("room/new", 1), "plugin:event|emit"],
  ])("%s rejects with the not-in-shell error", async (_, call, command) => {
    await expect(call()).rejects.toMatchObject({
      name: "NativeShellError",
      kind: "not-in-shell",
      command,
      message: `"${command}" is not available: not in the desktop shell`,
    });
  });
});
