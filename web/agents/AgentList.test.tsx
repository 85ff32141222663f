import { fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { buildAgentEntries, channelRoomNamer } from "./agentEntries";
import { AgentList, PARTIAL_MONTH_TIP } from "./AgentList";
import {
  managedAgentRecord,
  memberRecord,
  overviewRecord,
  runRecord,
} from "./testing/agentRecords";

const AGENTS = [
  memberRecord("scout", { name: "Scout" }),
  memberRecord("atlas", { name: "Atlas" }),
  memberRecord("gone", { name: "Gone", revoked_at: "2026-01-01" }),
];

const live = runRecord("live", {
  agent_id: "scout",
  room_id: "eng",
  state: "running",
  started_ms: 10,
  ended_ms: null,
});

function mount(
  overview = overviewRecord({
    agents: [managedAgentRecord("scout", { model: "claude-opus-4-6" })],
    runs: [
      live,
      ...Array.from({ length: 59 }, (_, i) =>
        runRecord(`r${i}`, { agent_id: "scout", started_ms: 5, cost_micros: 100_000 }),
      ),
    ],
  }),
  typeKnown = true,
) {
  const onSelect = vi.fn();
  render(
    <AgentList
      entries={buildAgentEntries(AGENTS, overview, new Set(["atlas"]))}
      highlightedId="atlas"
      onSelect={onSelect}
      roomName={channelRoomNamer((id) => (id === "eng" ? "engineering" : null))}
      typeKnown={typeKnown}
    />,
  );
  return onSelect;
}

const row = (id: string) => document.getElementById(`agent-${id}`)!;

describe("AgentList", () => {
  it("shows each agent's status, kind, model and month cost, and selects by id", () => {
    const onSelect = mount();
    expect(screen.getByRole("heading").textContent).toBe("Your agents 3");
    expect(row("scout").textContent).toBe(
      "WorkingScoutWorking in #engineering · Managed · Opus 4.6$6.90+",
    );
    expect(row("scout").querySelector("[title]")?.getAttribute("title")).toBe(PARTIAL_MONTH_TIP);
    // A self-hosted agent that is merely online has no status prefix.
    expect(row("atlas").textContent).toBe("OnlineAtlasSelf-hosted—");
    expect(row("atlas").className).toContain("bg-(--bg-hover)");
    expect(row("gone").textContent).toBe("RevokedGoneRevokedSelf-hosted—");
    expect(row("scout").querySelector("[data-working-ring]")).not.toBeNull();
    fireEvent.click(row("atlas"));
    expect(onSelect).toHaveBeenCalledWith("atlas");
  });

  it("leaves the kind open while the overview is loading", () => {
    mount(null as never, false);
    expect(row("atlas").textContent).toBe("OnlineAtlas…—");
    expect(row("scout").textContent).toBe("OfflineScout…—");
  });
});
