import { renderHook } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { useDashboardAgents, useDashboardRooms } from "./dashboardStoreAdapter";

describe("the frame's store hooks outside the store's provider", () => {
  it("answer empty lists and a stream that is not connected instead of failing", () => {
    const rooms = renderHook(() => useDashboardRooms()).result.current;
    expect(rooms.rooms).toEqual([]);
    expect(rooms.roomsByKind.dm).toEqual([]);
    const agents = renderHook(() => useDashboardAgents()).result.current;
    expect(agents).toMatchObject({ agents: [], currentAgentId: null, sseStatus: "disconnected" });
    expect(agents.onlineAgents.size).toBe(0);
  });
});
