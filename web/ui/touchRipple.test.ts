import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { coverRadius, installTouchRipple, rippleHost, rippleShape } from "./touchRipple";

describe("ripple shape", () => {
  it.each([
    [
      "a 40 px round icon button",
      { width: 40, height: 40, paddingLeft: 6, paddingRight: 6, radius: 20 },
      "circle",
    ],
    [
      "nearly square, within 4 px",
      { width: 44, height: 40, paddingLeft: 6, paddingRight: 6, radius: 8 },
      "circle",
    ],
    [
      "square but wider than 56 px",
      { width: 60, height: 60, paddingLeft: 6, paddingRight: 6, radius: 8 },
      "",
    ],
    [
      "a bare text link",
      { width: 120, height: 20, paddingLeft: 0, paddingRight: 0, radius: 0 },
      "bleed-pill",
    ],
    [
      "a bare wide row",
      { width: 300, height: 20, paddingLeft: 0, paddingRight: 0, radius: 0 },
      "bleed",
    ],
    [
      "a padded pill button",
      { width: 120, height: 32, paddingLeft: 16, paddingRight: 16, radius: 8 },
      "",
    ],
    [
      "bare but rounded",
      { width: 120, height: 32, paddingLeft: 0, paddingRight: 0, radius: 6 },
      "",
    ],
  ])("%s", (_case, host, shape) => {
    expect(rippleShape(host)).toBe(shape);
  });

  it("covers the farthest corner from the touch point", () => {
    expect(coverRadius(0, 0, 30, 40)).toBe(50);
    expect(coverRadius(25, 10, 30, 40)).toBeCloseTo(Math.hypot(25, 30));
  });
});

describe("ripple host", () => {
  beforeEach(() => {
    document.body.innerHTML = `
      <button id="plain"><span id="label">Save</span></button>
      <button id="off" disabled><span id="off-label">Off</span></button>
      <div role="button" aria-disabled="true" id="aria-off">x</div>
      <div data-no-ripple><button id="opted-out">x</button></div>
      <div data-bubble><a href="/x" id="in-bubble">link</a></div>
      <li data-ripple-row id="row"><a href="/room" id="row-link">room</a></li>
      <div role="tab" id="tab">tab</div>
      <input id="field" />
      <div contenteditable="true"><span id="editable">text</span></div>`;
  });

  it.each([
    ["label", "plain"],
    ["off-label", null],
    ["aria-off", null],
    ["opted-out", null],
    ["in-bubble", null],
    ["row-link", "row"],
    ["tab", "tab"],
    ["field", null],
    ["editable", null],
  ])("a press on #%s ripples %s", (target, host) => {
    expect(rippleHost(document.getElementById(target)!)?.id ?? null).toBe(host);
  });
});

describe("touch ripple", () => {
  let uninstall: () => void;
  let host: HTMLElement;

  beforeEach(() => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "performance"] });
    document.body.innerHTML = `<div role="button" id="host" style="display:block">Open</div>`;
    host = document.getElementById("host")!;
    host.getBoundingClientRect = () => new DOMRect(0, 0, 200, 40);
    uninstall = installTouchRipple(document);
  });
  afterEach(() => {
    uninstall();
    vi.useRealTimers();
  });

  function pointer(type: string, x: number, y: number, pointerType = "touch") {
    host.dispatchEvent(
      new PointerEvent(type, {
        bubbles: true,
        pointerId: 7,
        pointerType,
        clientX: x,
        clientY: y,
        button: 0,
      }),
    );
  }
  const disc = () => host.querySelector("[data-ripple-disc]");

  it("shows a quick tap for at least 225 ms, fades it and removes it with its layer", () => {
    pointer("pointerdown", 20, 20);
    vi.advanceTimersByTime(40);
    pointer("pointerup", 20, 20);
    expect(disc()).not.toBeNull();
    expect(host.classList.contains("ripple-host")).toBe(true);
    vi.advanceTimersByTime(224);
    expect(disc()?.hasAttribute("data-out")).toBe(false);
    vi.advanceTimersByTime(1);
    expect(disc()?.hasAttribute("data-out")).toBe(true);
    vi.advanceTimersByTime(250);
    expect(disc()).toBeNull();
    expect(host.querySelector("[data-ripple-layer]")).toBeNull();
    expect(host.classList.contains("ripple-host")).toBe(false);
  });

  it("starts a held press after 90 ms", () => {
    pointer("pointerdown", 20, 20);
    vi.advanceTimersByTime(89);
    expect(disc()).toBeNull();
    vi.advanceTimersByTime(1);
    expect(disc()).not.toBeNull();
  });

  it.each([
    ["a drag of more than 8 px", () => pointer("pointermove", 20, 30)],
    ["a scroll", () => document.dispatchEvent(new Event("scroll"))],
    ["a cancelled pointer", () => pointer("pointercancel", 20, 20)],
  ])("shows nothing after %s within 90 ms", (_case, interrupt) => {
    pointer("pointerdown", 20, 20);
    vi.advanceTimersByTime(30);
    interrupt();
    vi.advanceTimersByTime(100);
    pointer("pointerup", 20, 20);
    expect(disc()).toBeNull();
  });

  it("ignores a small wobble and mouse clicks", () => {
    pointer("pointerdown", 20, 20);
    pointer("pointermove", 25, 25);
    vi.advanceTimersByTime(90);
    expect(disc()).not.toBeNull();
    vi.advanceTimersByTime(1000);
    pointer("pointerup", 25, 25);
    vi.advanceTimersByTime(1000);
    pointer("pointerdown", 20, 20, "mouse");
    pointer("pointerup", 20, 20, "mouse");
    vi.advanceTimersByTime(100);
    expect(disc()).toBeNull();
  });
});
