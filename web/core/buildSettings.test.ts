import { describe, expect, it } from "vitest";
import { isHttpOrigin, readBuildSettings } from "./buildSettings";
import { checkEngineOrigin, ENGINE_ORIGIN_SETTING } from "./engineOrigin";
import { EMPTY_PUSH_CONFIG } from "./pushRules";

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
      push: EMPTY_PUSH_CONFIG,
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

  it("reads the six push settings, trimmed", () => {
    expect(
      readBuildSettings({
        OVELA_PUSH_API_KEY: " key ",
        OVELA_PUSH_AUTH_DOMAIN: "push.example.org",
        OVELA_PUSH_PROJECT_ID: "project",
        OVELA_PUSH_STORAGE_BUCKET: "bucket",
        OVELA_PUSH_MESSAGING_SENDER_ID: "1234",
        OVELA_PUSH_APP_ID: "1:1234:web:abc",
      }).push,
    ).toEqual({
      apiKey: "key",
      authDomain: "push.example.org",
      projectId: "project",
      storageBucket: "bucket",
      messagingSenderId: "1234",
      appId: "1:1234:web:abc",
    });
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
