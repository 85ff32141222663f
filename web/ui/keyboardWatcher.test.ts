import { describe, expect, it } from "vitest";
import { createKeyboardTracker, installKeyboardWatcher } from "./keyboardWatcher";

describe("on-screen keyboard detection", () => {
  it.each<[string, [number, number][], boolean]>([
    ["the first height seen", [[390, 844]], false],
    [
      "a shrink of exactly 150 px",
      [
        [390, 844],
        [390, 694],
      ],
      false,
    ],
    [
      "a shrink of more than 150 px at the same width",
      [
        [390, 844],
        [390, 500],
      ],
      true,
    ],
    [
      "the keyboard going away",
      [
        [390, 844],
        [390, 500],
        [390, 844],
      ],
      false,
    ],
    [
      "turning the phone",
      [
        [390, 844],
        [844, 390],
      ],
      false,
    ],
    [
      "turning back with the keyboard up",
      [
        [390, 844],
        [844, 390],
        [390, 400],
      ],
      true,
    ],
  ])("%s", (_case, steps, up) => {
    const keyboardUp = createKeyboardTracker();
    let last = false;
    for (const [w, h] of steps) last = keyboardUp(w, h);
    expect(last).toBe(up);
  });

  it("marks the root element while the visual viewport is shrunk", () => {
    const viewport = Object.assign(new EventTarget(), { height: 844 });
    const win = {
      document,
      innerWidth: 390,
      innerHeight: 844,
      visualViewport: viewport,
    } as unknown as Window;
    const uninstall = installKeyboardWatcher(win);
    const root = document.documentElement;
    expect(root.hasAttribute("data-keyboard")).toBe(false);
    viewport.height = 480;
    viewport.dispatchEvent(new Event("resize"));
    expect(root.getAttribute("data-keyboard")).toBe("");
    viewport.height = 844;
    viewport.dispatchEvent(new Event("resize"));
    expect(root.hasAttribute("data-keyboard")).toBe(false);
    uninstall();
    viewport.height = 300;
    viewport.dispatchEvent(new Event("resize"));
    expect(root.hasAttribute("data-keyboard")).toBe(false);
  });
});
