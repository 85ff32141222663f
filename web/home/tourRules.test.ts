import { describe, expect, it } from "vitest";
import { spotlightOf, tourCardPlacement, tourDone } from "./tourRules";

describe("tour placement", () => {
  it("divides the target's box by the zoom and grows it by 6 px", () => {
    expect(spotlightOf({ left: 90, top: 180, width: 45, height: 18 }, 0.9)).toEqual({
      left: 94,
      top: 194,
      width: 62,
      height: 32,
    });
  });

  const wide = { width: 1280, height: 800 };
  const spot = (left: number, top: number, height = 40) => ({ left, top, width: 100, height });
  it.each([
    ["no target", null, wide, { type: "centred" }],
    ["room below", spot(100, 100), wide, { type: "below", left: 100, top: 152 }],
    ["clamped at the left", spot(2, 100), wide, { type: "below", left: 12, top: 152 }],
    ["clamped at the right", spot(1200, 100), wide, { type: "below", left: 948, top: 152 }],
    ["exactly 200 px left below", spot(100, 548), wide, { type: "below", left: 100, top: 600 }],
    ["too little room below", spot(100, 600), wide, { type: "above", left: 100, bottom: 212 }],
    [
      "phone, target low",
      spot(10, 700),
      { width: 390, height: 844 },
      { type: "phone", edge: "top" },
    ],
    [
      "phone, target high",
      spot(10, 100),
      { width: 390, height: 844 },
      { type: "phone", edge: "bottom" },
    ],
    ["phone, no target", null, { width: 390, height: 844 }, { type: "phone", edge: "bottom" }],
  ] as const)("%s", (_name, box, view, placement) => {
    expect(tourCardPlacement(box, view)).toEqual(placement);
  });

  it("reads the tour as done when stored, or when storage fails", () => {
    expect(tourDone(() => "1")).toBe(true);
    expect(tourDone(() => null)).toBe(false);
    expect(
      tourDone(() => {
        throw new Error("denied");
      }),
    ).toBe(true);
  });
});
