// The "Send error reports" preference. Storage errors reach the caller.

const KEY = "ovela_telemetry_enabled";

export function isTelemetryEnabled(): boolean {
  return localStorage.getItem(KEY) === "true";
}

export function setTelemetryEnabled(enabled: boolean): void {
  localStorage.setItem(KEY, enabled ? "true" : "false");
}
