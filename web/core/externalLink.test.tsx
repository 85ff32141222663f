import { afterEach, describe, expect, it, vi } from "vitest";
import { fireEvent, render, screen } from "@testing-library/react";
import { ExternalLink, openExternal } from "./externalLink";
import { isAndroid, isDesktopShell, isMacDesktop } from "./platform";

type Win = Record<string, unknown>;

/** A fake of the desktop shell's call global; answers the calls it saw. */
function fakeShell(answer: (command: string) => Promise<unknown> = async () => null) {
  const calls: { command: string; args: Record<string, unknown> }[] = [];
  (window as unknown as Win).__ovelaShell = {
    invoke: (command: string, args: Record<string, unknown>) => {
      calls.push({ command, args });
      return answer(command);
    },
    callback: () => 1,
    dropCallback: () => {},
  };
  return calls;
}

afterEach(() => {
  for (const name of ["__ovelaShell", "__ovelaShellEvents", "__ovelaPlatform", "OvelaAndroid"]) {
    delete (window as unknown as Win)[name];
  }
});

describe("openExternal", () => {
  it.each([
    ["javascript:alert(1)", "Blocked protocol:"],
    ["file:///etc/passwd", "Blocked protocol:"],
    ["data:text/html,<b>x</b>", "Blocked protocol:"],
    ["tel:+441234", "Blocked protocol:"],
    ["ovela://room/general", "Blocked protocol:"],
    ["//host/page", "Invalid URL, refusing to open"],
    ["/dashboard", "Invalid URL, refusing to open"],
  ])("refuses %s on the desktop and in the web build", async (address, warning) => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const open = vi.spyOn(window, "open").mockImplementation(() => null);
    await openExternal(address);
    const calls = fakeShell();
    await openExternal(address);
    expect(open).not.toHaveBeenCalled();
    expect(calls).toEqual([]);
    expect(warn.mock.calls.map((c) => c[0])).toEqual([
      `[external-link] ${warning}`,
      `[external-link] ${warning}`,
    ]);
  });

  it.each(["https://docs.ovela.test/a b", "http://example.test", "mailto:help@ovela.test"])(
    "hands %s to the shell's open on the desktop, normalised",
    async (address) => {
      const open = vi.spyOn(window, "open").mockImplementation(() => null);
      const calls = fakeShell();
      await openExternal(address);
      expect(calls).toEqual([
        { command: "plugin:shell|open", args: { path: new URL(address).href } },
      ]);
      expect(open).not.toHaveBeenCalled();
    },
  );

  it("opens a new tab without opener or referrer in the web build", async () => {
    const open = vi.spyOn(window, "open").mockImplementation(() => null);
    await openExternal("https://ovela.test/legal");
    expect(open).toHaveBeenCalledWith("https://ovela.test/legal", "_blank", "noopener,noreferrer");
  });

  it("logs a failed desktop open and never falls back to the app's own view", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const open = vi.spyOn(window, "open").mockImplementation(() => null);
    fakeShell(() => Promise.reject({ kind: "unsupported", message: "no such command" }));
    await expect(openExternal("https://ovela.test")).resolves.toBeUndefined();
    expect(open).not.toHaveBeenCalled();
    expect(error).toHaveBeenCalledOnce();
  });
});

describe("ExternalLink", () => {
  it("never navigates the app's own view, also when opening fails", async () => {
    vi.spyOn(console, "warn").mockImplementation(() => {});
    const open = vi.spyOn(window, "open").mockImplementation(() => null);
    render(
      <ExternalLink href="javascript:alert(1)" className="link">
        bad
      </ExternalLink>,
    );
    const link = screen.getByText("bad");
    expect(link.getAttribute("class")).toBe("link");
    const click = new MouseEvent("click", { bubbles: true, cancelable: true });
    fireEvent(link, click);
    expect(click.defaultPrevented).toBe(true);
    expect(open).not.toHaveBeenCalled();
  });
});

describe("platform checks", () => {
  it.each([
    ["no globals", {}, [false, false]],
    ["the shell's event global", { __ovelaShellEvents: {} }, [true, false]],
    ["shell and Android mark", { __ovelaShell: {}, __ovelaPlatform: "android" }, [false, true]],
    [
      "Android bridge",
      { __ovelaShell: {}, OvelaAndroid: { getFcmToken: () => "" } },
      [false, true],
    ],
    [
      "Android bridge without a token reader",
      { __ovelaShell: {}, OvelaAndroid: {} },
      [true, false],
    ],
  ] as const)("%s", (_, globals, [desktop, android]) => {
    Object.assign(window, globals);
    expect([isDesktopShell(), isAndroid()]).toEqual([desktop, android]);
    expect(isMacDesktop()).toBe(false);
  });
});
