import { describe, expect, it, vi } from "vitest";
import { signedInEngine, useLocalService } from "../../tests/service/vitestHarness";
import { DashboardStore, type DashboardCalls } from "./dashboardStore";
import { listAgentSkillSets, listAllAgentSkillSets, probeSkillSets } from "./mandateSummaries";
import {
  createDmRoom,
  fetchAgents,
  fetchPresence,
  fetchSchedules,
  joinRoomCall,
} from "./roomCalls";
import { listRoomThreads, listRooms } from "./roomCalls";
import { quietDashboardEffects } from "./testing/dashboardEffects";

const control = useLocalService();
const NORTHWIND = [
  "nw-alice",
  "nw-bruno",
  "nw-chen",
  "nw-priya",
  "nw-atlas",
  "nw-scout",
  "nw-quill",
];
const BULK = "/v1/spaces/northwind/agent-skill-sets";
const PER_AGENT = "/v1/spaces/northwind/agents/*/skill-sets";

/** A store over the real engine calls that counts the per-agent requests in flight. */
async function mandateStore() {
  await signedInEngine(control);
  const flight = { now: 0, most: 0 };
  const calls: DashboardCalls = {
    listRooms,
    fetchAgents,
    fetchSchedules,
    fetchPresence,
    listRoomThreads,
    createDmRoom,
    joinRoomCall,
    probeSkillSets,
    listAllAgentSkillSets,
    listAgentSkillSets: async (...args) => {
      flight.now += 1;
      flight.most = Math.max(flight.most, flight.now);
      try {
        return await listAgentSkillSets(...args);
      } finally {
        flight.now -= 1;
      }
    },
  };
  const store = new DashboardStore({
    space: "northwind",
    me: "nw-alice",
    signedIn: true,
    effects: quietDashboardEffects(),
    calls,
  });
  store.start();
  return { store, flight };
}

const summariesOf = (store: DashboardStore) => store.getMandates().mandateSummaries;

describe("the agents' mandate summaries in the dashboard store", () => {
  it("loads every asked agent at once, once per space", async () => {
    const { store } = await mandateStore();
    expect(store.getMandates().mandatesSupported).toBe(true);
    await store.loadMandateSummaries(["nw-atlas", "nw-scout"]);
    expect(summariesOf(store)).toEqual({
      "nw-atlas": [
        {
          set_id: "set-reviewer",
          name: "Code reviewer",
          revision: 1,
          position: 0,
          status: "published",
        },
      ],
      "nw-scout": [],
    });
    await store.loadMandateSummaries(["nw-atlas", "nw-scout"]);
    expect(await control.requests({ path: "/v1/spaces/northwind/skill-sets" })).toHaveLength(1);
    expect(await control.requests({ path: BULK })).toHaveLength(1);
  });

  it("loads nothing when the engine has no skill sets", async () => {
    const { store } = await mandateStore();
    await control.script({ path: "/v1/spaces/northwind/skill-sets", status: 404, body: {} });
    await store.loadMandateSummaries(["nw-atlas"]);
    await store.refreshMandateSummary("nw-scout");
    expect(store.getMandates()).toMatchObject({ mandatesSupported: false, mandateSummaries: {} });
    expect(await control.requests({ path: "*skill-sets*" })).toHaveLength(1);
  });

  it("falls back to one request per agent, at most four at a time, once bulk answers 404", async () => {
    const { store, flight } = await mandateStore();
    await control.script(
      { path: BULK, status: 404, body: {} },
      { path: PER_AGENT, delayMs: 40, times: 20 },
    );
    await store.loadMandateSummaries(NORTHWIND.slice(0, 6));
    expect(Object.keys(summariesOf(store)).sort()).toEqual(NORTHWIND.slice(0, 6).sort());
    expect(flight.most).toBe(4);

    await store.loadMandateSummaries(["nw-quill"]);
    expect(summariesOf(store)["nw-quill"]).toEqual([]);
    expect(await control.requests({ path: BULK })).toHaveLength(1);
    expect(await control.requests({ path: PER_AGENT })).toHaveLength(7);
  });

  it("reads one agent's 404 as no sets", async () => {
    const { store } = await mandateStore();
    await control.script({
      path: "/v1/spaces/northwind/agents/nw-quill/skill-sets",
      status: 404,
      body: {},
    });
    await store.refreshMandateSummary("nw-quill");
    expect(summariesOf(store)).toEqual({ "nw-quill": [] });
  });

  it("asks again after a failure that is not a 404, and says so in the log", async () => {
    const { store } = await mandateStore();
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    await control.script({ path: BULK, status: 500, body: {} });
    await store.loadMandateSummaries(["nw-atlas"]);
    expect(summariesOf(store)).toEqual({});
    expect(warn).toHaveBeenCalledWith(
      "[dashboard] Failed to load mandate summaries:",
      expect.anything(),
    );

    await store.loadMandateSummaries(["nw-atlas"]);
    expect(summariesOf(store)["nw-atlas"]).toHaveLength(1);
    expect(await control.requests({ path: BULK })).toHaveLength(2);

    await control.script({
      path: "/v1/spaces/northwind/agents/nw-scout/skill-sets",
      status: 503,
      body: {},
    });
    await store.refreshMandateSummary("nw-scout");
    expect(warn).toHaveBeenLastCalledWith(
      "[dashboard] Failed to load mandate summary:",
      "nw-scout",
      expect.anything(),
    );
    await store.loadMandateSummaries(["nw-scout"]);
    expect(summariesOf(store)["nw-scout"]).toEqual([]);
  });

  it("counts every mandate update and loads again only the agents already asked for", async () => {
    const { store } = await mandateStore();
    await store.loadMandateSummaries(["nw-atlas"]);
    await control.clearRequests();

    store.onMandateUpdate({ agent_id: "nw-scout", revision: 1, hash: "" });
    store.onMandateUpdate({ agent_id: "nw-scout", revision: 2, hash: "" });
    expect(store.getMandates().mandateVersions).toEqual({ "nw-scout": 2 });

    // Someone detaches Atlas's set; the stream says its mandate changed.
    await fetch(
      `${control.origins.engine}/v1/spaces/northwind/skill-sets/set-reviewer/agents/nw-atlas`,
      {
        method: "DELETE",
        headers: { Authorization: `Bearer ${(await control.signIn()).token}` },
      },
    );
    store.onMandateUpdate({ agent_id: "nw-atlas", revision: 1, hash: "" });
    await vi.waitFor(() => expect(summariesOf(store)["nw-atlas"]).toEqual([]));
    expect(store.getMandates().mandateVersions).toEqual({ "nw-scout": 2, "nw-atlas": 1 });
    const asked = (await control.requests({ path: PER_AGENT })).map((r) => r.path);
    expect(asked).toEqual(["/v1/spaces/northwind/agents/nw-atlas/skill-sets"]);
  });

  it("drops an answer that arrives after the space changed", async () => {
    const { store } = await mandateStore();
    await control.script({ path: BULK, delayMs: 150 });
    const loading = store.loadMandateSummaries(["nw-atlas"]);
    await control.waitForRequests({ path: BULK });
    store.stop();
    await loading;
    expect(store.getMandates().mandateSummaries).toEqual({});
  });
});
