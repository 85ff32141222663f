import { describe, expect, it } from "vitest";
import { generateVerifyToken } from "./generateVerifyToken";

/** A byte source that hands out `bytes` in turn, and counts the calls. */
function source(bytes: number[]) {
  let at = 0;
  const calls: number[] = [];
  const fill = (target: Uint8Array) => {
    calls.push(target.length);
    for (let i = 0; i < target.length; i++) target[i] = bytes[at++ % bytes.length]!;
  };
  return { fill, calls };
}

describe("generateVerifyToken", () => {
  it("maps each kept byte modulo 62 into A-Z, a-z, 0-9", () => {
    const { fill } = source([0, 25, 26, 51, 52, 61, 62, 247]);
    expect(generateVerifyToken(fill)).toBe("AZaz09A9" + "AZaz09A9" + "AZaz09A9");
  });

  it("never uses bytes of 248 to 255", () => {
    const { fill, calls } = source([248, 249, 250, 251, 252, 253, 254, 255, 1]);
    // One byte in nine is kept: 24 characters need five batches of 48.
    expect(generateVerifyToken(fill)).toBe("B".repeat(24));
    expect(calls).toEqual([48, 48, 48, 48, 48]);
  });

  it("gives 24 characters of the alphabet from the system's random bytes", () => {
    const tokens = new Set(Array.from({ length: 20 }, () => generateVerifyToken()));
    for (const token of tokens) expect(token).toMatch(/^[A-Za-z0-9]{24}$/);
    expect(tokens.size).toBe(20);
  });
});
