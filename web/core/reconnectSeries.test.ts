import { describe, expect, it } from "vitest";
import { ReconnectSeries } from "./reconnectSeries";

describe("ReconnectSeries", () => {
  it("doubles from 1 s to 30 s with each failure and starts again after a reset", () => {
    const series = new ReconnectSeries();
    expect(series.delay()).toBe(1000);
    const delays = Array.from({ length: 8 }, () => series.fail());
    expect(delays).toEqual([1000, 2000, 4000, 8000, 16000, 30000, 30000, 30000]);
    expect(series.failures).toBe(8);
    series.reset();
    expect([series.failures, series.fail()]).toEqual([0, 1000]);
  });
});
