import { describe, expect, it } from "vitest";
import { hookRouteSummary, setupTitle, type SummaryRoute } from "./hookRouteText";

const rooms = [{ id: "engineering", name: "engineering" }];
const agents = [{ id: "nw-scout", name: "Scout" }];
const NOW = Date.parse("2026-12-26T12:00:00Z");
const base: SummaryRoute = {
  format: "ovela",
  default_room: "engineering",
  allowed_rooms: ["engineering"],
  mentions: [],
  rate_per_hour: 60,
  has_secret: true,
};

describe("hookRouteSummary", () => {
  it.each<[Partial<SummaryRoute>, string]>([
    [{}, "#engineering · mentions nobody · 60/h · no deliveries yet"],
    [
      { allowed_rooms: ["engineering", "r-ops", "r-dev"], mentions: ["nw-scout", "nw-gone"] },
      "#engineering · +2 rooms · mentions Scout, nw-gone · 60/h · no deliveries yet",
    ],
    [
      { default_room: "r-gone", allowed_rooms: ["r-gone"] },
      "#r-gone · mentions nobody · 60/h · no deliveries yet",
    ],
  ])("%j: %s", (over, text) => {
    expect(hookRouteSummary({ ...base, ...over }, rooms, agents, NOW)).toBe(text);
  });

  it("names the last delivery's time", () => {
    const text = hookRouteSummary(
      { ...base, last_delivery_at: "2026-12-26T11:55:00Z" },
      rooms,
      agents,
      NOW,
    );
    expect(text).toMatch(/ · last \S/);
    expect(text).not.toContain("no deliveries yet");
  });
});

describe("setupTitle", () => {
  it.each<[Partial<{ format: SummaryRoute["format"]; has_secret: boolean }>, boolean, string]>([
    [{}, true, "New secret for CI main"],
    [{ format: "sentry", has_secret: false }, false, "CI main: paste the signing secret"],
    [{ format: "sentry", has_secret: true }, false, "CI main is ready"],
    [{}, false, "CI main is ready"],
  ])("%j after a rotate %s: %s", (over, rotated, title) => {
    expect(setupTitle("CI main", { format: "ovela", has_secret: true, ...over }, rotated)).toBe(
      title,
    );
  });
});
