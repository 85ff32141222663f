import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { buildSettings } from "../core/buildSettings";
import { UpdateBanner } from "./UpdateBanner";
import { UPDATE_DISMISSED_KEY } from "./updateCheck";

type Win = Record<string, unknown>;
const win = window as unknown as Win;
const site = buildSettings.publicSiteOrigin;
const command = `curl -fsSL ${site}/install.sh | sh`;

let feedVersion = "1.4.0";
let shellCalls: [string, Record<string, unknown>][] = [];
const fetchFeed = vi.fn(async () =>
  Response.json({
    platforms: {
      windows: { version: feedVersion, file: `Ovela_${feedVersion}_x64-setup.exe` },
      linux: { version: feedVersion, file: `ovela_${feedVersion}_amd64.deb` },
      android: { version: feedVersion, file: `ovela-${feedVersion}.apk` },
    },
  }),
);

function shell(platform?: "android") {
  shellCalls = [];
  win.__ovelaShell = {
    invoke: async (command: string, args: Record<string, unknown>) => {
      shellCalls.push([command, args]);
      return command === "plugin:app|version" ? "1.3.2" : null;
    },
    callback: () => 1,
    dropCallback: () => {},
  };
  if (platform) win.__ovelaPlatform = platform;
}

function userAgent(text: string) {
  vi.spyOn(navigator, "userAgent", "get").mockReturnValue(text);
}

beforeEach(() => {
  feedVersion = "1.4.0";
  fetchFeed.mockClear();
  vi.stubGlobal("fetch", fetchFeed);
  localStorage.clear();
});

afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  for (const name of ["__ovelaShell", "__ovelaPlatform"]) delete win[name];
});

const banner = () => screen.findByRole("status");

describe("UpdateBanner", () => {
  it("never asks the feed in the web build", async () => {
    const { container } = render(<UpdateBanner />);
    await act(async () => {});
    expect(fetchFeed).not.toHaveBeenCalled();
    expect(container.innerHTML).toBe("");
  });

  it("offers the Linux build with the update command and reports the copy", async () => {
    shell();
    userAgent("Mozilla/5.0 (X11; Linux x86_64)");
    const writeText = vi.fn(async () => {});
    vi.stubGlobal(
      "navigator",
      Object.assign(Object.create(navigator), { clipboard: { writeText } }),
    );
    render(<UpdateBanner />);
    expect((await banner()).textContent).toContain("Ovela 1.4.0 is out · you have 1.3.2");
    fireEvent.click(screen.getByRole("button", { name: "Copy update command" }));
    await waitFor(() =>
      expect(screen.getByRole("status").textContent).toContain(
        "Ovela 1.4.0 is out · you have 1.3.2 · copied, paste it in a terminal and press Return",
      ),
    );
    expect(writeText).toHaveBeenCalledWith(command);
    expect(fetchFeed).toHaveBeenCalledWith(`${site}/downloads/latest.json`, { cache: "no-store" });
  });

  it("shows the command to run by hand when copying fails", async () => {
    shell();
    userAgent("Mozilla/5.0 (X11; Linux x86_64)");
    vi.stubGlobal("navigator", Object.assign(Object.create(navigator), { clipboard: undefined }));
    render(<UpdateBanner />);
    fireEvent.click(await screen.findByRole("button", { name: "Copy update command" }));
    await waitFor(() =>
      expect(screen.getByRole("status").textContent).toContain(` · in a terminal, run ${command}`),
    );
    expect(screen.getByText(command).tagName).toBe("CODE");
  });

  it("downloads the Windows file outside the app", async () => {
    shell();
    userAgent("Mozilla/5.0 (Windows NT 10.0; Win64; x64)");
    render(<UpdateBanner />);
    fireEvent.click(await screen.findByRole("button", { name: "Download" }));
    await waitFor(() =>
      expect(shellCalls.map(([, args]) => JSON.stringify(args)).join()).toContain(
        `${site}/downloads/Ovela_1.4.0_x64-setup.exe`,
      ),
    );
    expect(screen.queryByRole("button", { name: "Copy update command" })).toBeNull();
  });

  it("offers the Android file with a Download button", async () => {
    shell("android");
    const open = vi.spyOn(window, "open").mockReturnValue(null);
    render(<UpdateBanner />);
    fireEvent.click(await screen.findByRole("button", { name: "Download" }));
    expect(open).toHaveBeenCalledWith(
      `${site}/downloads/ovela-1.4.0.apk`,
      "_blank",
      "noopener,noreferrer",
    );
  });

  it("stays dismissed for the same version and returns for a newer one", async () => {
    shell();
    const first = render(<UpdateBanner />);
    fireEvent.click(await screen.findByRole("button", { name: "Dismiss" }));
    expect(screen.queryByRole("status")).toBeNull();
    expect(localStorage.getItem(UPDATE_DISMISSED_KEY)).toBe("1.4.0");
    first.unmount();

    const second = render(<UpdateBanner />);
    await waitFor(() => expect(fetchFeed).toHaveBeenCalledTimes(2));
    await act(async () => {});
    expect(screen.queryByRole("status")).toBeNull();
    second.unmount();
    feedVersion = "1.4.1";
    render(<UpdateBanner />);
    expect((await banner()).textContent).toContain("Ovela 1.4.1 is out");
  });

  it("shows nothing when the running version is current", async () => {
    shell();
    feedVersion = "1.3.2";
    const { container } = render(<UpdateBanner />);
    await waitFor(() => expect(fetchFeed).toHaveBeenCalled());
    await act(async () => {});
    expect(container.innerHTML).toBe("");
  });
});
