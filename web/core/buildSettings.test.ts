import { describe, expect, it } from "vitest";
import { isHttpOrigin, readBuildSettings } from "./buildSettings";
import { checkEngineOrigin, ENGINE_ORIGIN_SETTING } from "./engineOrigin";

describe("readBuildSettings", () => {
  it("leaves every setting empty when nothing is set, so the start stops on the engine origin", () => {
    const settings = readBuildSettings({});
    expect(settings).toEqual({
      engineOrigin: "",
      appOrigin: "",
      publicSiteOrigin: "",
      mcpOrigin: "",
      defaultEngineOrigin: "",
      engineHosts: [],
    });
    expect(() => checkEngineOrigin(ENGINE_ORIGIN_SETTING, settings.engineOrigin)).toThrow(
      "OVELA_ENGINE_ORIGIN is not set: this build has no engine URL. Set it when building (see .env.example).",
    );
  });

  it.each([
    ["https://engine.example.org", "https://engine.example.org"],
    ["https://engine.example.org/", "https://engine.example.org"],
    ["  https://engine.example.org//  ", "https://engine.example.org"],
    ["", ""],
    ["   ", ""],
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
