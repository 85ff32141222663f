import { describe, expect, it } from "vitest";
import { checkEngineOrigin, originHost } from "./engineOrigin";

describe("checkEngineOrigin", () => {
  it.each([
    ["https://engine.example.org", "https://engine.example.org"],
    ["  http://127.0.0.1:8787/// ", "http://127.0.0.1:8787"],
    ["https://engine.example.org/base/", "https://engine.example.org/base"],
  ])("%j is used as %j", (value, expected) => {
    expect(checkEngineOrigin("OVELA_ENGINE_ORIGIN", value)).toBe(expected);
  });

  it.each([
    [
      "",
      "OVELA_ENGINE_ORIGIN is not set: this build has no engine URL. Set it when building (see .env.example).",
    ],
    [
      "   ",
      "OVELA_ENGINE_ORIGIN is not set: this build has no engine URL. Set it when building (see .env.example).",
    ],
    ["engine.example.org", 'OVELA_ENGINE_ORIGIN is not a valid URL: "engine.example.org"'],
    [
      "ftp://engine.example.org",
      'OVELA_ENGINE_ORIGIN must be an HTTP or HTTPS address: "ftp://engine.example.org"',
    ],
  ])("%j stops the start with %j", (value, message) => {
    expect(() => checkEngineOrigin("OVELA_ENGINE_ORIGIN", value)).toThrow(new Error(message));
  });

  it("names the cache after host and port", () => {
    expect(originHost("https://engine.example.org:8443")).toBe("engine.example.org:8443");
    expect(originHost("http://127.0.0.1:8787")).toBe("127.0.0.1:8787");
  });
});
