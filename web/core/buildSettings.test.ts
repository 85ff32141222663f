import { describe, expect, it } from "vitest";
import { isHttpOrigin, readBuildSettings } from "./buildSettings";

describe("readBuildSettings", () => {
  it("points at the local service when nothing is set", () => {
    expect(readBuildSettings({})).toEqual({
      engineOrigin: "http://127.0.0.1:8787",
      appOrigin: "http://127.0.0.1:8788",
      publicSiteOrigin: "http://127.0.0.1:8788",
      mcpOrigin: "http://127.0.0.1:8787",
      defaultEngineOrigin: "http://127.0.0.1:8787",
      engineHosts: ["127.0.0.1"],
    });
  });

  it.each([
    ["https://engine.example.org", "https://engine.example.org"],
    ["https://engine.example.org/", "https://engine.example.org"],
    ["  https://engine.example.org//  ", "https://engine.example.org"],
    ["", "http://127.0.0.1:8787"],
    ["   ", "http://127.0.0.1:8787"],
  ])("engine origin %j reads as %j", (value, expected) => {
    expect(readBuildSettings({ OVELA_ENGINE_ORIGIN: value }).engineOrigin).toBe(expected);
  });

  it("splits the engine host list and drops blanks", () => {
    expect(
      readBuildSettings({ OVELA_ENGINE_HOSTS: " a.example , ,b.example," }).engineHosts,
    ).toEqual(["a.example", "b.example"]);
  });
});

describe("isHttpOrigin", () => {
  it.each([
    ["http://127.0.0.1:8787", true],
    ["https://engine.example.org", true],
    ["ftp://engine.example.org", false],
    ["javascript:alert(1)", false],
    ["engine.example.org", false],
    ["", false],
  ])("%j → %s", (value, expected) => {
    expect(isHttpOrigin(value)).toBe(expected);
  });
});
