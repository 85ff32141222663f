import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  checkForUpdate,
  isNewerVersion,
  pickUpdate,
  scheduleUpdateChecks,
  updatePlatform,
  type UpdateCheckDeps,
} from "./updateCheck";

type Win = Record<string, unknown>;
const win = window as unknown as Win;

function inDesktopShell() {
  win.__ovelaShell = {
    invoke: async () => "1.0.0",
    callback: () => 1,
    dropCallback: () => {},
  };
}

afterEach(() => {
  for (const name of ["__ovelaShell", "__ovelaPlatform"]) delete win[name];
});

describe("isNewerVersion", () => {
  it.each([
    ["1.2.10", "1.2.9", true],
    ["v1.2.10", "1.2.9", true],
    [" 2.0.0 ", "1.9.9", true],
    ["1.10.0", "1.9.0", true],
    ["1.2.9", "1.2.10", false],
    ["1.2.3", "1.2.3", false],
    ["1.2.3-beta", "1.2.3", false],
    ["1.2.4-beta", "1.2.3", true],
    ["1.2.3.9", "1.2.3", false],
    ["1.2", "1.1.0", false],
    ["1.3.0", "1.2", false],
    ["x1.3.0", "1.2.0", false],
    ["", "1.0.0", false],
    ["1.3.0", "dev", false],
  ])("%s against %s is %s", (a, b, newer) => {
    expect(isNewerVersion(a, b)).toBe(newer);
  });
});

describe("pickUpdate", () => {
  const feed = (entry: unknown) => ({ platforms: { linux: entry } });
  const downloads = "https://site.example/downloads";

  it("offers a newer file under the downloads address", () => {
    expect(
      pickUpdate(
        feed({ version: "1.4.1", file: "ovela_1.4.1_amd64.deb" }),
        "linux",
        "1.4.0",
        downloads,
      ),
    ).toEqual({
      platform: "linux",
      current: "1.4.0",
      version: "1.4.1",
      url: "https://site.example/downloads/ovela_1.4.1_amd64.deb",
    });
  });

  it.each([
    ["a file with a slash", feed({ version: "1.5.0", file: "../evil/ovela.deb" })],
    ["a file with a query", feed({ version: "1.5.0", file: "ovela.deb?x=1" })],
    ["an empty file", feed({ version: "1.5.0", file: "" })],
    ["a numeric version", feed({ version: 2, file: "ovela.deb" })],
    ["a same version", feed({ version: "1.4.0", file: "ovela.deb" })],
    ["no entry for the platform", { platforms: { windows: { version: "9.0.0", file: "a.exe" } } }],
    ["no platforms", { version: "9.0.0" }],
    ["not an object", "nope"],
  ])("refuses %s", (_name, value) => {
    expect(pickUpdate(value, "linux", "1.4.0", downloads)).toBeNull();
  });
});

describe("updatePlatform", () => {
  it("is none in the web build, whatever the user agent", () => {
    expect(updatePlatform("Mozilla/5.0 (X11; Linux x86_64)")).toBeNull();
  });

  it("is android inside the Android wrapper", () => {
    win.__ovelaPlatform = "android";
    expect(updatePlatform("Mozilla/5.0 (Linux; Android 14)")).toBe("android");
  });

  it.each([
    ["Mozilla/5.0 (Windows NT 10.0; Win64; x64)", "windows"],
    ["Mozilla/5.0 (Macintosh; Intel Mac OS X 14_0)", "macos"],
    ["Mozilla/5.0 (X11; LINUX x86_64)", "linux"],
    ["Mozilla/5.0 (X11; FreeBSD amd64)", null],
  ])("reads the desktop user agent %s", (agent, platform) => {
    inDesktopShell();
    expect(updatePlatform(agent)).toBe(platform);
  });
});

describe("checkForUpdate", () => {
  const okFeed = { platforms: { macos: { version: "2.0.0", file: "Ovela_2.0.0.dmg" } } };
  const deps = (over: Partial<UpdateCheckDeps> = {}): UpdateCheckDeps => ({
    platform: () => "macos",
    version: async () => "1.0.0",
    fetch: vi.fn(async () => Response.json(okFeed)) as unknown as typeof fetch,
    downloads: "https://site.example/downloads",
    ...over,
  });

  it("asks the feed without the HTTP cache", async () => {
    const d = deps();
    expect(await checkForUpdate(d)).toMatchObject({ version: "2.0.0", current: "1.0.0" });
    expect(d.fetch).toHaveBeenCalledWith("https://site.example/downloads/latest.json", {
      cache: "no-store",
    });
  });

  it.each([
    ["no platform", { platform: () => null }],
    ["an unreadable version", { version: () => Promise.reject(new Error("no shell")) }],
    [
      "a failed fetch",
      { fetch: (async () => Promise.reject(new TypeError("offline"))) as typeof fetch },
    ],
    ["an error status", { fetch: (async () => new Response("", { status: 404 })) as typeof fetch }],
    ["a body that is not JSON", { fetch: (async () => new Response("<html>")) as typeof fetch }],
  ])("answers no offer on %s", async (_name, over) => {
    expect(await checkForUpdate(deps(over as Partial<UpdateCheckDeps>))).toBeNull();
  });

  it("does not fetch without a platform", async () => {
    const d = deps({ platform: () => null });
    await checkForUpdate(d);
    expect(d.fetch).not.toHaveBeenCalled();
  });
});

describe("scheduleUpdateChecks", () => {
  let visibility: DocumentVisibilityState;
  beforeEach(() => {
    vi.useFakeTimers();
    visibility = "visible";
    vi.spyOn(document, "visibilityState", "get").mockImplementation(() => visibility);
  });
  afterEach(() => vi.useRealTimers());

  const MIN = 60_000;
  const focus = () => window.dispatchEvent(new Event("focus"));
  const showPage = () => {
    visibility = "visible";
    document.dispatchEvent(new Event("visibilitychange"));
  };

  it("checks at start and every six hours", () => {
    const check = vi.fn();
    const stop = scheduleUpdateChecks(check);
    expect(check).toHaveBeenCalledTimes(1);
    vi.advanceTimersByTime(6 * 60 * MIN - 1);
    expect(check).toHaveBeenCalledTimes(1);
    vi.advanceTimersByTime(1);
    expect(check).toHaveBeenCalledTimes(2);
    stop();
    vi.advanceTimersByTime(12 * 60 * MIN);
    focus();
    expect(check).toHaveBeenCalledTimes(2);
  });

  it("checks on focus or visibility only once 30 minutes have passed", () => {
    const check = vi.fn();
    const stop = scheduleUpdateChecks(check);
    vi.advanceTimersByTime(30 * MIN - 1);
    focus();
    showPage();
    expect(check).toHaveBeenCalledTimes(1);
    vi.advanceTimersByTime(1);
    focus();
    expect(check).toHaveBeenCalledTimes(2);
    vi.advanceTimersByTime(30 * MIN);
    showPage();
    expect(check).toHaveBeenCalledTimes(3);
    stop();
  });

  it("never checks while the page is hidden", () => {
    visibility = "hidden";
    const check = vi.fn();
    const stop = scheduleUpdateChecks(check);
    vi.advanceTimersByTime(6 * 60 * MIN);
    document.dispatchEvent(new Event("visibilitychange"));
    expect(check).not.toHaveBeenCalled();
    showPage();
    expect(check).toHaveBeenCalledTimes(1);
    stop();
  });
});
