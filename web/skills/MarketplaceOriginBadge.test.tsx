import { render, screen } from "@testing-library/react";
import { MemoryRouter } from "react-router";
import { describe, expect, it } from "vitest";
import { DashboardValuesProvider } from "../core/DashboardProvider";
import { groupRoomsByKind, type RoomListEntry } from "../core/dashboardRules";
import { MarketplaceOriginBadge } from "./MarketplaceOriginBadge";

const setRoom = {
  room_id: "set-1",
  name: "Support triage",
  kind: {
    type: "skill_set",
    source: { kind: "marketplace", id: "tpl/triage", version: "1.0.0" },
    skills: [{ room_id: "skill-1" }],
  },
} as unknown as RoomListEntry;

function mount(roomId: string, inStore = true) {
  const badge = <MarketplaceOriginBadge roomId={roomId} fallback={<span>local</span>} />;
  return render(
    <MemoryRouter>
      {inStore ? (
        <DashboardValuesProvider
          rooms={{ rooms: [setRoom], roomsByKind: groupRoomsByKind([setRoom], new Set(), null) }}
        >
          {badge}
        </DashboardValuesProvider>
      ) : (
        badge
      )}
    </MemoryRouter>,
  );
}

describe("MarketplaceOriginBadge", () => {
  it.each([
    ["the set", "set-1", "Marketplace · 1.0.0", "Open its marketplace template"],
    [
      "a skill it brought",
      "skill-1",
      "Marketplace · Support triage",
      "Part of Support triage, installed from the marketplace",
    ],
  ])("links %s to its template", (_, roomId, text, title) => {
    mount(roomId);
    const link = screen.getByRole("link");
    expect([link.textContent, link.getAttribute("title"), link.getAttribute("href")]).toEqual([
      text,
      title,
      "/dashboard/marketplace/tpl%2Ftriage",
    ]);
  });

  it.each([
    ["a room of the space's own", "skill-2", true],
    ["any room outside the store", "set-1", false],
  ])("shows the fallback for %s", (_, roomId, inStore) => {
    mount(roomId, inStore);
    expect([screen.queryByRole("link"), screen.getByText("local").textContent]).toEqual([
      null,
      "local",
    ]);
  });
});
