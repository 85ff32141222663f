import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  ensureAgentStatus,
  getAgentStatusLine,
  loadAgentStatus,
  resetAgentStatus,
  setAgentStatusLine,
  subscribeAgentStatus,
} from "./agentStatus";
import { EngineClient } from "./engineClient";
import { logger } from "./logger";

interface Pending {
  url: string;
  answer: (status: number, body: unknown) => void;
}

let requests: Pending[];

beforeEach(() => {
  resetAgentStatus();
  requests = [];
  EngineClient.configure({ token: "t", refreshToken: null, space: "nw" }, {});
  vi.stubGlobal(
    "fetch",
    vi.fn(
      (url: string) =>
        new Promise<Response>((resolve) => {
          requests.push({
            url: String(url),
            answer: (status, body) => resolve(new Response(JSON.stringify(body), { status })),
          });
        }),
    ),
  );
});

afterEach(() => {
  vi.unstubAllGlobals();
  EngineClient.reset();
});

const working = (text: string, at_ms = 1) => ({
  state: "working" as const,
  room_id: "r1",
  text,
  at_ms,
});
const settle = () => new Promise((done) => setTimeout(done, 0));

describe("agent status loads", () => {
  it("read the current line and the log, dropping lines that fail the reader", async () => {
    const load = loadAgentStatus("nw", "nw/atlas");
    await settle();
    expect(requests.map((r) => r.url)).toEqual([
      expect.stringMatching(/\/v1\/spaces\/nw\/agents\/nw%2Fatlas\/status$/),
    ]);
    requests[0]!.answer(200, { current: working("tests"), log: [working("a"), { state: "gone" }] });
    expect(await load).toEqual({ current: working("tests"), log: [working("a")] });
    expect(getAgentStatusLine("nw", "nw/atlas")).toEqual(working("tests"));
    expect(getAgentStatusLine(null, "nw/atlas")).toBeNull();
  });

  it("keep a line the stream delivered while the load was under way", async () => {
    const load = loadAgentStatus("nw", "atlas");
    await settle();
    setAgentStatusLine("nw", "atlas", working("from the stream", 9));
    requests[0]!.answer(200, { current: working("older"), log: [] });
    await load;
    expect(getAgentStatusLine("nw", "atlas")).toEqual(working("from the stream", 9));
  });

  it("share a load in flight, and ask again only for a new key", async () => {
    ensureAgentStatus("nw", "atlas", 100);
    ensureAgentStatus("nw", "atlas", 100);
    const shared = loadAgentStatus("nw", "atlas");
    await settle();
    expect(requests).toHaveLength(1);
    requests[0]!.answer(200, { current: null, log: [] });
    await shared;
    ensureAgentStatus("nw", "atlas", 100);
    ensureAgentStatus("nw", "atlas", 200);
    await settle();
    expect(requests).toHaveLength(2);
  });

  it("run four at a time; a fifth waits for a free slot, and a reset drops it", async () => {
    const debug = vi.spyOn(logger, "debug");
    const loads = ["a", "b", "c", "d", "e"].map((agent) => loadAgentStatus("nw", agent));
    await settle();
    expect(requests.map((r) => r.url.split("/").at(-2))).toEqual(["a", "b", "c", "d"]);
    requests[1]!.answer(200, { current: working("b"), log: [] });
    await loads[1];
    await settle();
    expect(requests.map((r) => r.url.split("/").at(-2))).toEqual(["a", "b", "c", "d", "e"]);

    const more = ["f", "g", "h", "i", "j"].map((agent) => loadAgentStatus("nw", agent));
    await settle();
    expect(requests).toHaveLength(5);
    resetAgentStatus();
    // The running loads end, their answers ignored; the queued ones never ask.
    for (const r of requests) r.answer(200, { current: working("late"), log: [] });
    expect(await Promise.all([...loads, ...more])).toEqual([
      null,
      { current: working("b"), log: [] },
      null,
      null,
      null,
      null,
      null,
      null,
      null,
      null,
    ]);
    await settle();
    expect(requests).toHaveLength(5);
    expect(getAgentStatusLine("nw", "a")).toBeNull();
    expect(debug.mock.calls.some((call) => String(call[3]).includes("agent status reset"))).toBe(
      true,
    );
  });

  it("resolve with null and log the agent when the request fails", async () => {
    const warn = vi.spyOn(logger, "warn").mockImplementation(() => {});
    const load = loadAgentStatus("nw", "atlas");
    await settle();
    requests[0]!.answer(500, { error: "down" });
    expect(await load).toBeNull();
    expect(warn).toHaveBeenCalledWith("agent-status", "Failed to load agent status:", "atlas");
  });
});

describe("status lines", () => {
  it("notify listeners on a change, not when an empty line is cleared again", () => {
    const heard = vi.fn();
    const stop = subscribeAgentStatus(heard);
    setAgentStatusLine("nw", "atlas", null);
    expect(heard).not.toHaveBeenCalled();
    setAgentStatusLine("nw", "atlas", working("x"));
    setAgentStatusLine("nw", "atlas", null);
    expect(heard).toHaveBeenCalledTimes(2);
    stop();
  });
});
