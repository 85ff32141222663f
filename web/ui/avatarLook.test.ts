import { describe, expect, it } from "vitest";
import {
  avatarInitials,
  avatarRadius,
  blinkPhase,
  eyesAt,
  mascotBodyPath,
  mascotFrames,
  mascotLook,
  nameColour,
} from "./avatarLook";

describe("mascot look", () => {
  // Worked out apart from this code, from the two hashes over UTF-16 code units.
  it.each([
    ["Atlas", "#0288d1", "#546e7a", "none", "none", "none", -0.83],
    ["Nova", "#7a8f1a", "#0288d1", "none", "none", "none", -3.26],
    ["Mira Chen", "#138496", "#9c2f6f", "none", "none", "mic", -5.63],
    // alt index equals the hue's: five palette places further
    ["build-bot", "#c2185b", "#8d5a3b", "headphones", "none", "none", -0.19],
    ["Ada", "#546e7a", "#138496", "none", "none", "none", -3.39],
    ["Zoë", "#ca6f1e", "#7a8f1a", "snapback", "none", "mic", -0.32],
    ["🤖 Helper", "#ca6f1e", "#7a8f1a", "snapback", "shades", "none", -2.37],
    ["Quartermaster", "#239b56", "#138496", "none", "shades", "none", -3.71],
    ["Release Captain", "#9c2f6f", "#7a8f1a", "headphones", "none", "none", -4.86],
    ["", "#c0392b", "#0288d1", "snapback", "none", "mic", -5.18],
  ])(
    "%j: hue %s, alt %s, head %s, face %s, neck %s, blink at %ss",
    (name, hue, alt, head, face, neck, phase) => {
      expect(mascotLook(name)).toEqual({ hue, alt, head, face, neck });
      expect(nameColour(name)).toBe(hue);
      expect(blinkPhase(name)).toBe(phase);
    },
  );
});

describe("initials and radius", () => {
  it.each([
    ["Mira Chen", "MC"],
    ["  ada   lovelace  byron ", "AL"],
    ["kai", "KA"],
    ["x", "X"],
    ["   ", "?"],
    ["émile zola", "ÉZ"],
  ])("%j gives %j", (name, initials) => {
    expect(avatarInitials(name)).toBe(initials);
  });

  it.each([
    [10, 4],
    [16, 4],
    [40, 10],
    [64, 17],
    [260, 68],
  ])("radius of %i is %i", (size, radius) => {
    expect(avatarRadius(size)).toBe(radius);
  });
});

describe("mascot eyes", () => {
  it("draws each eye at rest as one arc from its top to just left of it", () => {
    expect(mascotBodyPath()).toBe(
      "M52 300V112C52 68 84 36 128 36C172 36 204 68 204 112V300Z" +
        "M106 112A11 11 0 1 1 105.9 112Z" +
        "M150 112A11 11 0 1 1 149.9 112Z",
    );
  });

  it("sums the read motion's two tracks over the rest values", () => {
    // at 0.47 the first track is between ex 8 (0.4) and -8 (0.5); the second closes the eyes
    const at = eyesAt("read", 0.47);
    expect(at.ry).toBeCloseTo(1.2);
    const u = 0.7;
    expect(at.ex).toBeCloseTo(8 + -16 * u * u * (3 - 2 * u));
    expect(eyesAt("turn", 0.3)).toEqual({ ex: -15, ry: 11, rl: 8, rr: 11 });
  });

  it("samples every 1/32 and at every keyframe, sorted, first path the still shape", () => {
    const blink = mascotFrames("blink");
    expect(blink.keyTimes[0]).toBe("0");
    expect(blink.keyTimes.at(-1)).toBe("1");
    expect(blink.keyTimes).toContain("0.945");
    expect(blink.keyTimes).toContain("0.0313");
    const times = blink.keyTimes.map(Number);
    expect(new Set(times).size).toBe(times.length);
    expect([...times].sort((a, b) => a - b)).toEqual(times);
    expect(blink.values[0]).toBe(mascotBodyPath());
    expect(blink.values[blink.keyTimes.indexOf("0.945")]).toContain("A11 1.2 0 1 1");
  });
});
