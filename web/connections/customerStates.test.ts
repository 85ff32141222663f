import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { CustomerStates, type HandoffGet } from "./customerStates";
import type { HandoffState } from "./handoffState";
import { WaApiError } from "./waRequest";

const AI: HandoffState = { active: false, by: null, since: null, returns_at: null };

const advance = (ms: number) => vi.advanceTimersByTimeAsync(ms);

/** A stubbed GET whose answers the test releases, with the calls it saw. */
function gate() {
  const calls: string[] = [];
  const waiting: { room: string; resolve: (s: HandoffState) => void }[] = [];
  let inFlight = 0;
  let peak = 0;
  const perRoom = new Map<string, number>();
  let peakPerRoom = 0;
  const get: HandoffGet = (room, { signal }) => {
    calls.push(room);
    inFlight += 1;
    peak = Math.max(peak, inFlight);
    perRoom.set(room, (perRoom.get(room) ?? 0) + 1);
    peakPerRoom = Math.max(peakPerRoom, perRoom.get(room)!);
    return new Promise<HandoffState>((resolve, reject) => {
      const end = () => {
        inFlight -= 1;
        perRoom.set(room, perRoom.get(room)! - 1);
      };
      waiting.push({
        room,
        resolve: (s) => {
          end();
          resolve(s);
        },
      });
      signal?.addEventListener("abort", () => {
        end();
        reject(new DOMException("aborted", "AbortError"));
      });
    });
  };
  const answerAll = async () => {
    while (waiting.length > 0) {
      for (const w of waiting.splice(0)) w.resolve(AI);
      await advance(0);
    }
  };
  return { get, calls, answerAll, peak: () => peak, peakPerRoom: () => peakPerRoom };
}

let client: CustomerStates;
beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(1_800_000_000_000);
});
afterEach(() => {
  client?.stop();
  vi.useRealTimers();
});

describe("fetching one state", () => {
  it.each<[string, unknown, number, "ai" | "failed"]>([
    ["a 503 is tried once more after 1000 ms", new WaApiError(503, "down"), 2, "ai"],
    ["a 429 is tried once more", new WaApiError(429, "slow down"), 2, "ai"],
    ["a network failure is tried once more", new TypeError("fetch failed"), 2, "ai"],
    ["a 404 is not tried again", new WaApiError(404, "no hand-off"), 1, "failed"],
  ])("%s", async (_, error, requests, outcome) => {
    const get = vi.fn<HandoffGet>().mockRejectedValueOnce(error).mockResolvedValue(AI);
    client = new CustomerStates(get);
    client.start();
    void client.setRooms(["wa-a"]);
    await advance(999);
    expect(get).toHaveBeenCalledTimes(1);
    await advance(1);
    await advance(50);
    expect(get).toHaveBeenCalledTimes(requests);
    expect(client.getSnapshot().states.get("wa-a")).toEqual(outcome === "ai" ? AI : null);
    expect(client.getSnapshot().busy).toBe(false);
  });

  it("a failure after the retry stands", async () => {
    const get = vi.fn<HandoffGet>().mockRejectedValue(new WaApiError(502, "bad gateway"));
    client = new CustomerStates(get);
    client.start();
    void client.setRooms(["wa-a"]);
    await advance(5000);
    expect(get).toHaveBeenCalledTimes(2);
    expect(client.getSnapshot().states.get("wa-a")).toBeNull();
  });

  it("closing the view during the retry wait makes no second request", async () => {
    const get = vi.fn<HandoffGet>().mockRejectedValue(new WaApiError(503, "down"));
    client = new CustomerStates(get);
    client.start();
    void client.setRooms(["wa-a"]);
    await advance(500);
    client.stop();
    await advance(5000);
    expect(get).toHaveBeenCalledTimes(1);
    expect(client.getSnapshot().states.has("wa-a")).toBe(false);
  });
});

describe("keeping in step", () => {
  it("refreshes on focus only once 15 s have passed since the last (the mount counts)", async () => {
    const get = vi.fn<HandoffGet>().mockResolvedValue(AI);
    client = new CustomerStates(get);
    client.start();
    void client.setRooms(["wa-a", "wa-b"]);
    await advance(0);
    expect(get).toHaveBeenCalledTimes(2);
    await advance(5000);
    void client.focus();
    await advance(0);
    expect(get).toHaveBeenCalledTimes(2);
    await advance(15_000);
    void client.focus();
    await advance(0);
    expect(get).toHaveBeenCalledTimes(4);
    await advance(5000);
    void client.focus();
    await advance(0);
    expect(get).toHaveBeenCalledTimes(4);
  });

  it("forgets a room that leaves the list and fetches it again when it returns", async () => {
    const get = vi.fn<HandoffGet>().mockResolvedValue(AI);
    client = new CustomerStates(get);
    client.start();
    void client.setRooms(["wa-a", "wa-b"]);
    await advance(50);
    void client.setRooms(["wa-b"]);
    expect(client.getSnapshot().states.has("wa-a")).toBe(false);
    void client.setRooms(["wa-b"]);
    await advance(50);
    expect(get).toHaveBeenCalledTimes(2);
    void client.setRooms(["wa-a", "wa-b"]);
    await advance(50);
    expect(get.mock.calls.map(([room]) => room)).toEqual(["wa-a", "wa-b", "wa-a"]);
    expect(client.getSnapshot().states.get("wa-a")).toEqual(AI);
  });

  it("keeps the state map when no room left", async () => {
    client = new CustomerStates(vi.fn<HandoffGet>().mockResolvedValue(AI));
    client.start();
    void client.setRooms(["wa-a"]);
    await advance(50);
    const before = client.getSnapshot().states;
    void client.setRooms(["wa-a", "wa-b"]);
    expect(client.getSnapshot().states).toBe(before);
  });

  it("two overlapping forced batches keep to four in flight and one per room", async () => {
    const stub = gate();
    client = new CustomerStates(stub.get);
    client.start();
    const rooms = Array.from({ length: 10 }, (_, i) => `wa-${i}`);
    const first = client.setRooms(rooms);
    await advance(0);
    const second = client.refresh();
    const third = client.refresh();
    await advance(0);
    expect(client.getSnapshot().busy).toBe(true);
    await stub.answerAll();
    await Promise.all([first, second, third]);
    expect(stub.peak()).toBe(4);
    expect(stub.peakPerRoom()).toBe(1);
    expect(stub.calls).toHaveLength(30);
    expect(client.getSnapshot().busy).toBe(false);
  });

  it("a forced fetch of a room waits for the running one, whose answer the newer one replaces", async () => {
    const answers: ((s: HandoffState) => void)[] = [];
    const get: HandoffGet = () => new Promise((resolve) => answers.push(resolve));
    client = new CustomerStates(get);
    client.start();
    void client.setRooms(["wa-a"]);
    await advance(0);
    void client.refresh();
    answers[0]!({ ...AI, active: true });
    await advance(0);
    answers[1]!(AI);
    await advance(50);
    expect(client.getSnapshot().states.get("wa-a")).toEqual(AI);
  });
});
