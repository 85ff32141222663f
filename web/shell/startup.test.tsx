import { act, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import {
  installDropGuard,
  installTitleBarOverlay,
  preconnect,
  type WindowBinding,
} from "./startup";
import { ThemeProvider, useTheme } from "./ThemeProvider";

function dragEvent(type: string, types: string[]) {
  const event = new Event(type, { bubbles: true, cancelable: true }) as DragEvent;
  const dataTransfer = { types, dropEffect: "copy" };
  Object.defineProperty(event, "dataTransfer", { value: dataTransfer });
  return { event, dataTransfer };
}

describe("drop guard", () => {
  let remove: (() => void) | undefined;
  afterEach(() => remove?.());

  it.each([
    ["files outside any drop zone", "dragover", ["Files"], false, true, "none"],
    ["a drop of files outside any drop zone", "drop", ["Files"], false, true, "copy"],
    ["text being dragged", "dragover", ["text/plain"], false, false, "copy"],
    ["files a drop zone already took", "dragover", ["Files"], true, true, "copy"],
  ])("%s", (_, type, types, handled, prevented, effect) => {
    remove = installDropGuard(window);
    const { event, dataTransfer } = dragEvent(type, types);
    if (handled) event.preventDefault();
    document.body.dispatchEvent(event);
    expect(event.defaultPrevented).toBe(prevented);
    expect(dataTransfer.dropEffect).toBe(effect);
  });
});

describe("preconnect", () => {
  it("links only HTTP and HTTPS origins, anonymously", () => {
    document.head.innerHTML = "";
    preconnect([
      "https://engine.example.org",
      "",
      "ftp://files.example.org",
      "http://127.0.0.1:8788",
    ]);
    const links = [...document.head.querySelectorAll("link")];
    expect(links.map((l) => [l.rel, l.href, l.crossOrigin])).toEqual([
      ["preconnect", "https://engine.example.org/", "anonymous"],
      ["preconnect", "http://127.0.0.1:8788/", "anonymous"],
    ]);
  });
});

describe("title bar overlay", () => {
  afterEach(() => {
    document.documentElement.removeAttribute("data-titlebar");
    document.documentElement.removeAttribute("data-fullscreen");
  });

  const marks = () => [
    document.documentElement.getAttribute("data-titlebar"),
    document.documentElement.hasAttribute("data-fullscreen"),
  ];

  it("marks the root and follows the window's fullscreen state on every resize", async () => {
    let fullscreen = true;
    let resized = () => {};
    const binding: WindowBinding = {
      isFullscreen: async () => fullscreen,
      onResized: async (handler) => {
        resized = handler;
      },
    };
    await installTitleBarOverlay(
      () => true,
      async () => binding,
    );
    expect(marks()).toEqual(["overlay", true]);
    fullscreen = false;
    resized();
    await new Promise((done) => setTimeout(done, 0));
    expect(marks()).toEqual(["overlay", false]);
  });

  it.each([
    ["the binding fails to load", () => Promise.reject(new Error("no binding"))],
    [
      "the fullscreen state cannot be read",
      async (): Promise<WindowBinding> => ({
        isFullscreen: () => Promise.reject(new Error("denied")),
        onResized: async () => {},
      }),
    ],
  ])("keeps the overlay without the fullscreen mark when %s", async (_, load) => {
    await installTitleBarOverlay(() => true, load);
    expect(marks()).toEqual(["overlay", false]);
  });

  it("does nothing outside the macOS desktop shell", async () => {
    await installTitleBarOverlay(
      () => false,
      () => Promise.reject(new Error("not loaded")),
    );
    expect(marks()).toEqual([null, false]);
  });
});

describe("theme provider", () => {
  function Probe() {
    const { theme, toggleTheme } = useTheme();
    return <button onClick={toggleTheme}>{theme}</button>;
  }

  it("starts from the stored theme, then stores and marks every change", () => {
    localStorage.setItem("ovela_theme", "light");
    render(
      <ThemeProvider>
        <Probe />
      </ThemeProvider>,
    );
    expect(document.documentElement.getAttribute("data-theme")).toBe("light");
    act(() => screen.getByRole("button").click());
    expect(screen.getByRole("button").textContent).toBe("dark");
    expect(localStorage.getItem("ovela_theme")).toBe("dark");
    expect(document.documentElement.getAttribute("data-theme")).toBe("dark");
  });

  it("takes the system preference when the stored value is no theme, and keeps it", () => {
    localStorage.setItem("ovela_theme", "blue");
    window.matchMedia = ((q: string) => ({
      matches: q === "(prefers-color-scheme: light)",
    })) as never;
    render(
      <ThemeProvider>
        <Probe />
      </ThemeProvider>,
    );
    expect(screen.getByRole("button").textContent).toBe("light");
    expect(localStorage.getItem("ovela_theme")).toBe("light");
  });

  it("throws its own text outside the provider", () => {
    const quiet = console.error;
    console.error = () => {};
    try {
      expect(() => render(<Probe />)).toThrow("useTheme must be used within ThemeProvider");
    } finally {
      console.error = quiet;
    }
  });
});
