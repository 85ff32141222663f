import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

// The encrypted cache as a plain map that outlives a module reload (a new page).
const disk = vi.hoisted(() => new Map<string, string>());
vi.mock("../core/encryptedCache", () => ({
  readCacheRecord: async (space: string, name: string) => disk.get(`${space}|${name}`) ?? null,
  writeCacheRecord: async (space: string, name: string, text: string) => {
    disk.set(`${space}|${name}`, text);
  },
  deleteCacheRecord: async (space: string, name: string) => {
    disk.delete(`${space}|${name}`);
  },
}));

type Store = typeof import("./agentPhotoStore");
type Api = typeof import("./agentPhotoApi");

const SPACE = "northwind";
const HASH = "a".repeat(64);
const OTHER = "b".repeat(64);
const AVATAR = { hash: HASH, mime: "image/png", updated_at_ms: 1 };
const BYTES = new Uint8Array([137, 80, 78, 71, 1, 2, 3]);

interface Answer {
  status: number;
  type?: string;
  body?: BodyInit;
}
let answers: (Answer | "network")[];
let requests: { url: string; method: string; headers: Headers }[];
let store: Store;
let api: Api;
let revoked: string[];

/** A fresh page: every module loaded anew, the cache kept. */
async function newPage(): Promise<void> {
  vi.resetModules();
  const { EngineClient } = await import("../core/engineClient");
  EngineClient.configure({ token: "et_1", refreshToken: null, space: SPACE }, {});
  store = await import("./agentPhotoStore");
  api = await import("./agentPhotoApi");
}

beforeEach(async () => {
  disk.clear();
  answers = [];
  requests = [];
  revoked = [];
  let n = 0;
  vi.stubGlobal(
    "URL",
    Object.assign(class extends URL {}, {
      createObjectURL: () => `blob:photo-${++n}`,
      revokeObjectURL: (url: string) => revoked.push(url),
    }),
  );
  vi.stubGlobal("fetch", async (input: string, init?: RequestInit) => {
    requests.push({
      url: String(input),
      method: init?.method ?? "GET",
      headers: new Headers(init?.headers),
    });
    const next = answers.shift() ?? { status: 200, type: "image/png", body: BYTES };
    if (next === "network") throw new TypeError("Failed to fetch");
    return new Response(next.body ?? null, {
      status: next.status,
      headers: next.type ? { "Content-Type": next.type } : {},
    });
  });
  vi.spyOn(console, "warn").mockImplementation(() => {});
  await newPage();
});

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

const photoGets = () => requests.filter((r) => r.method === "GET" && r.url.includes("/avatar"));

describe("loading photos", () => {
  it("makes one request per hash however many avatars ask, and keeps it in the cache", async () => {
    const urls = await Promise.all(
      Array.from({ length: 200 }, (_, i) => store.loadAgentPhoto(SPACE, `agent-${i % 3}`, AVATAR)),
    );
    expect(new Set(urls)).toEqual(new Set(["blob:photo-1"]));
    expect(photoGets()).toHaveLength(1);
    expect(photoGets()[0]!.url).toContain(`/v1/spaces/${SPACE}/agents/agent-0/avatar?h=${HASH}`);
    expect(await store.loadAgentPhoto(SPACE, "agent-9", AVATAR)).toBe("blob:photo-1");
    expect(photoGets()).toHaveLength(1);

    const cached = JSON.parse(disk.get(`${SPACE}|avatar:${HASH}`)!);
    expect(cached).toEqual({ mime: "image/png", b64: btoa(String.fromCharCode(...BYTES)) });

    await newPage();
    expect(await store.loadAgentPhoto(SPACE, "agent-0", AVATAR)).toMatch(/^blob:/);
    expect(photoGets()).toHaveLength(1);
  });

  it("puts ids into the path encoded", async () => {
    await store.loadAgentPhoto("space/../x", "bot?x=1", AVATAR);
    expect(photoGets()[0]!.url).toContain("/v1/spaces/space%2F..%2Fx/agents/bot%3Fx%3D1/avatar?h=");
  });

  it.each([404, 410])("remembers a %i answer until the next reset", async (status) => {
    answers.push({ status });
    expect(await store.loadAgentPhoto(SPACE, "agent-1", AVATAR)).toBeNull();
    expect(await store.loadAgentPhoto(SPACE, "agent-2", AVATAR)).toBeNull();
    expect(photoGets()).toHaveLength(1);
    store.resetAgentPhotos();
    expect(await store.loadAgentPhoto(SPACE, "agent-1", AVATAR)).toBe("blob:photo-1");
    expect(photoGets()).toHaveLength(2);
  });

  it.each<[string, Answer | "network"]>([
    ["a 500 answer", { status: 500 }],
    ["a network failure", "network"],
  ])("waits 30 s after %s, then every avatar may ask again", async (_what, failure) => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "Date"] });
    answers.push(failure);
    const heard = vi.fn();
    store.subscribeAgentPhotos(heard);
    expect(await store.loadAgentPhoto(SPACE, "agent-1", AVATAR)).toBeNull();
    expect(await store.loadAgentPhoto(SPACE, "agent-1", AVATAR)).toBeNull();
    expect(photoGets()).toHaveLength(1);
    const epoch = store.photoRetryEpoch();
    vi.advanceTimersByTime(29_999);
    expect(store.photoRetryEpoch()).toBe(epoch);
    vi.advanceTimersByTime(1);
    expect(store.photoRetryEpoch()).toBe(epoch + 1);
    expect(heard).toHaveBeenCalled();
    expect(await store.loadAgentPhoto(SPACE, "agent-1", AVATAR)).toBe("blob:photo-1");
    expect(photoGets()).toHaveLength(2);
  });

  it("tries again as soon as the browser is back online", async () => {
    answers.push({ status: 503 });
    await store.loadAgentPhoto(SPACE, "agent-1", AVATAR);
    const epoch = store.photoRetryEpoch();
    window.dispatchEvent(new Event("online"));
    expect(store.photoRetryEpoch()).toBe(epoch + 1);
    expect(await store.loadAgentPhoto(SPACE, "agent-1", AVATAR)).toBe("blob:photo-1");
  });

  it("does not arm a retry for an answer that is no photo type", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "Date"] });
    answers.push({ status: 200, type: "text/html", body: "<html>" });
    expect(await store.loadAgentPhoto(SPACE, "agent-1", AVATAR)).toBeNull();
    const epoch = store.photoRetryEpoch();
    vi.advanceTimersByTime(60_000);
    expect(store.photoRetryEpoch()).toBe(epoch);
    expect(disk.size).toBe(0);
  });

  it("discards a load that ends after its hash was forgotten, and drops the cached copy", async () => {
    await store.loadAgentPhoto(SPACE, "agent-1", { ...AVATAR, hash: OTHER });
    const pending = store.loadAgentPhoto(SPACE, "agent-1", AVATAR);
    store.forgetAgentPhoto(SPACE, OTHER);
    store.forgetAgentPhoto(SPACE, HASH);
    expect(await pending).toBeNull();
    expect(store.photoUrlOf(HASH)).toBeUndefined();
    expect(revoked).toEqual(["blob:photo-1", "blob:photo-2"]);
    await vi.waitFor(() => expect(disk.has(`${SPACE}|avatar:${OTHER}`)).toBe(false));
  });

  it("reads a cached record it cannot decode as a miss and fetches", async () => {
    disk.set(`${SPACE}|avatar:${HASH}`, "{not json");
    expect(await store.loadAgentPhoto(SPACE, "agent-1", AVATAR)).toBe("blob:photo-1");
    expect(photoGets()).toHaveLength(1);
  });
});

describe("the avatar index", () => {
  it("notifies only when an avatar came, went or changed hash", () => {
    const heard = vi.fn();
    store.subscribeAgentPhotos(heard);
    const a = { agent_id: "a", avatar: AVATAR };
    const b = { agent_id: "b", avatar: null };
    store.setAvatarIndex([a, b]);
    expect(heard).toHaveBeenCalledTimes(1);
    store.setAvatarIndex([{ ...a }, b]);
    expect(heard).toHaveBeenCalledTimes(1);
    store.setAvatarIndex([{ agent_id: "a", avatar: { ...AVATAR, hash: OTHER } }, b]);
    expect(heard).toHaveBeenCalledTimes(2);
    expect(store.indexedAvatarOf("a")?.hash).toBe(OTHER);
    store.resetAgentPhotos({ keepIndex: true });
    expect(store.indexedAvatarOf("a")?.hash).toBe(OTHER);
    store.resetAgentPhotos();
    expect(store.indexedAvatarOf("a")).toBeUndefined();
  });
});

describe("saving photos", () => {
  const photo = (size: number, type = "image/webp") => new Blob([new Uint8Array(size)], { type });

  it("refuses a photo over 1 MiB before sending anything", async () => {
    await expect(api.uploadAgentPhoto(SPACE, "me", true, photo(1024 * 1024 + 1))).rejects.toEqual(
      expect.objectContaining({ name: "AvatarError", status: 413 }),
    );
    expect(requests).toHaveLength(0);
  });

  it("sends the member's own photo to the engine and seeds the store with it", async () => {
    answers.push({
      status: 200,
      type: "application/json",
      body: JSON.stringify({ avatar: AVATAR }),
    });
    const avatar = await api.uploadAgentPhoto(SPACE, "nw-mira", true, photo(1024 * 1024));
    expect(avatar).toEqual(AVATAR);
    expect(requests[0]).toMatchObject({ method: "PUT" });
    expect(requests[0]!.url).toMatch(/\/v1\/spaces\/northwind\/agents\/nw-mira\/avatar$/);
    expect(requests[0]!.headers.get("content-type")).toBe("image/webp");
    expect(await store.loadAgentPhoto(SPACE, "nw-mira", AVATAR)).toBe("blob:photo-1");
    expect(photoGets()).toHaveLength(0);
    await vi.waitFor(() =>
      expect(JSON.parse(disk.get(`${SPACE}|avatar:${HASH}`)!).mime).toBe("image/webp"),
    );
  });

  it.each([
    [413, { error: "x" }, "That photo is too large. Use one under 1 MB."],
    [422, { error: "too_large" }, "That photo is too large. Use one under 1 MB."],
    [415, {}, "Use a PNG, JPEG or WebP image."],
    [422, { error: { code: "unsupported_type" } }, "Use a PNG, JPEG or WebP image."],
    [400, {}, "That image could not be read, or is smaller than 64 × 64."],
    [422, { error: "invalid_image" }, "That image could not be read, or is smaller than 64 × 64."],
    [403, {}, "You can't change this photo."],
    [404, {}, "This agent is no longer here."],
    [500, {}, "Could not save the photo. Try again."],
  ])("a %i answer with %j reads %j", async (status, body, message) => {
    answers.push({ status, type: "application/json", body: JSON.stringify(body) });
    await expect(api.uploadAgentPhoto(SPACE, "nw-atlas", true, photo(10))).rejects.toEqual(
      expect.objectContaining({ status, message }),
    );
  });

  it("says so when the saved photo's answer cannot be read", async () => {
    answers.push({
      status: 200,
      type: "application/json",
      body: JSON.stringify({ avatar: { hash: "x" } }),
    });
    await expect(api.uploadAgentPhoto(SPACE, "me", true, photo(10))).rejects.toEqual(
      expect.objectContaining({
        status: 200,
        message: "Saved, but the answer was not understood. Reload to see it.",
      }),
    );
  });
});
