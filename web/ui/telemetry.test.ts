import { beforeEach, expect, it } from "vitest";
import { isTelemetryEnabled, setTelemetryEnabled } from "./telemetry";

beforeEach(() => localStorage.clear());

it("stores the error-report preference as true or false and reads only true as on", () => {
  expect(isTelemetryEnabled()).toBe(false);
  setTelemetryEnabled(true);
  expect(localStorage.getItem("ovela_telemetry_enabled")).toBe("true");
  expect(isTelemetryEnabled()).toBe(true);
  setTelemetryEnabled(false);
  expect(localStorage.getItem("ovela_telemetry_enabled")).toBe("false");
  localStorage.setItem("ovela_telemetry_enabled", "yes");
  expect(isTelemetryEnabled()).toBe(false);
});
