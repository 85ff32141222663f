import { afterEach, describe, expect, it, vi } from "vitest";
import { EngineClient } from "./engineClient";
import { clearUploadUrlCaches, getBlobUrl, getUploadUrl, rememberBlobUrl } from "./uploads";
import {
  clearComposerState,
  getPendingAttachments,
  setPendingAttachments,
  subscribePendingAttachments,
  uploadControllers,
} from "./composerStore";

afterEach(() => {
  clearUploadUrlCaches();
  EngineClient.reset();
});

function answerDownloads(expiresInMs: number) {
  let n = 0;
  return vi.spyOn(globalThis, "fetch").mockImplementation(async () => {
    n += 1;
    return new Response(
      JSON.stringify({ url: `https://store.test/o/${n}`, expires_at_ms: Date.now() + expiresInMs }),
      { status: 200, headers: { "Content-Type": "application/json" } },
    );
  });
}

describe("download addresses", () => {
  it("shares one request between two calls at the same time, then reuses the address", async () => {
    const fetch = answerDownloads(60_000);
    const [a, b] = await Promise.all([getUploadUrl("s", "r", "u"), getUploadUrl("s", "r", "u")]);
    expect(a).toBe(b);
    expect(await getUploadUrl("s", "r", "u")).toBe(a);
    expect(fetch).toHaveBeenCalledOnce();
  });

  it("asks again when 30 s or less are left, and whenever forced", async () => {
    answerDownloads(20_000);
    const first = await getUploadUrl("s", "r", "u");
    expect(await getUploadUrl("s", "r", "u")).not.toBe(first);
    answerDownloads(60_000);
    const fresh = await getUploadUrl("s", "r", "u");
    expect(await getUploadUrl("s", "r", "u", { force: true })).not.toBe(fresh);
  });

  it("caches nothing when the request fails", async () => {
    vi.spyOn(globalThis, "fetch").mockResolvedValueOnce(new Response("{}", { status: 404 }));
    await expect(getUploadUrl("s", "r", "u")).rejects.toThrow();
    vi.restoreAllMocks();
    const fetch = answerDownloads(60_000);
    await getUploadUrl("s", "r", "u");
    expect(fetch).toHaveBeenCalledOnce();
  });
});

describe("blob addresses", () => {
  it("the 31st remembered address revokes the first; a replaced one is revoked", () => {
    const revoke = vi.spyOn(URL, "revokeObjectURL").mockImplementation(() => {});
    rememberBlobUrl("k0", "blob:0");
    rememberBlobUrl("k0", "blob:0b");
    expect(revoke).toHaveBeenLastCalledWith("blob:0");
    for (let i = 1; i <= 30; i++)
      rememberBlobUrl(`k${i}`, i === 30 ? "https://x.test/p" : `blob:${i}`);
    expect(revoke).toHaveBeenLastCalledWith("blob:0b");
    expect(getBlobUrl("k0")).toBeUndefined();
    expect(getBlobUrl("k1")).toBe("blob:1");
    revoke.mockClear();
    clearUploadUrlCaches();
    expect(revoke).toHaveBeenCalledTimes(29); // the https address is never revoked
  });
});

describe("composer state", () => {
  it("clearing aborts running uploads, revokes previews and tells subscribers", () => {
    const revoke = vi.spyOn(URL, "revokeObjectURL").mockImplementation(() => {});
    const told = vi.fn();
    const stop = subscribePendingAttachments(told);
    setPendingAttachments("room", [{ id: "a", previewUrl: "blob:a" }]);
    const controller = new AbortController();
    uploadControllers.set("a", controller);
    clearComposerState();
    stop();
    expect(controller.signal.aborted).toBe(true);
    expect(uploadControllers.size).toBe(0);
    expect(revoke).toHaveBeenCalledWith("blob:a");
    expect(getPendingAttachments("room")).toEqual([]);
    expect(told).toHaveBeenCalledTimes(2);
  });
});
