// Photos against the local service: one's own through the engine, others'
// through the app backend with the role rules, and the store's loads.

import { Blob as NodeBlob } from "node:buffer";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { useLocalService } from "../../tests/service/vitestHarness";
import { setClientEnvironment } from "../core/clientEnvironment";
import { EngineClient } from "../core/engineClient";
import { SESSION_TOKEN_KEY } from "../core/sessionToken";
import { fetchPeopleRoles, patchAgent } from "../dashboard/spaceApi";
import { deleteAgentPhoto, uploadAgentPhoto } from "./agentPhotoApi";
import { loadAgentPhoto, resetAgentPhotos } from "./agentPhotoStore";

const control = useLocalService();

// Node's own Blob: the fetch that sends it sends its bytes (the test document's Blob it would not).
const blob = (parts: (string | Uint8Array)[], type: string) =>
  new NodeBlob(parts, { type }) as unknown as Blob;

// A PNG signature followed by filler: enough for the service's type check.
const png = (size = 64) => {
  const bytes = new Uint8Array(size);
  bytes.set([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
  return blob([bytes], "image/png");
};

async function signInAs(email: string) {
  const who = await control.signIn(email);
  setClientEnvironment({ isDesktop: () => true });
  localStorage.setItem(SESSION_TOKEN_KEY, who.sessionToken);
  EngineClient.configure(
    { token: who.token, refreshToken: who.refreshToken, space: who.space },
    {},
  );
  resetAgentPhotos();
  await control.clearRequests();
  return who;
}

beforeEach(() => {
  let n = 0;
  URL.createObjectURL = () => `blob:photo-${++n}`;
  URL.revokeObjectURL = () => {};
  vi.spyOn(console, "warn").mockImplementation(() => {});
});

describe("photos against the service", () => {
  it("saves one's own photo through the engine; a new page loads it with one request", async () => {
    const me = await signInAs("chen@northwind.test");
    const avatar = await uploadAgentPhoto(me.space, me.agentId, true, png());
    expect(avatar.hash).toMatch(/^[0-9a-f]{64}$/);
    expect(avatar.mime).toBe("image/png");
    const [put] = await control.requests({ method: "PUT" });
    expect(put).toMatchObject({
      origin: "engine",
      path: `/v1/spaces/northwind/agents/${me.agentId}/avatar`,
    });

    resetAgentPhotos();
    await control.clearRequests();
    const urls = await Promise.all(
      Array.from({ length: 20 }, () => loadAgentPhoto(me.space, me.agentId, avatar)),
    );
    expect(new Set(urls).size).toBe(1);
    expect(urls[0]).toMatch(/^blob:/);
    const gets = await control.requests({ method: "GET" });
    expect(gets.map((r) => [r.path, r.query.h, r.status])).toEqual([
      [`/v1/spaces/northwind/agents/${me.agentId}/avatar`, avatar.hash, 200],
    ]);

    await deleteAgentPhoto(me.space, me.agentId, true);
    resetAgentPhotos();
    expect(await loadAgentPhoto(me.space, me.agentId, avatar)).toBeNull();
    expect(await loadAgentPhoto(me.space, me.agentId, avatar)).toBeNull();
    expect(
      (await control.requests({ method: "GET" })).filter((r) => r.status === 404),
    ).toHaveLength(1);
  });

  it.each([
    ["chen@northwind.test", "nw-atlas", 403],
    ["bruno@northwind.test", "nw-atlas", 200],
    ["bruno@northwind.test", "nw-priya", 403],
    ["alice@northwind.test", "nw-priya", 200],
  ])("%s changing the photo of %s answers %i", async (email, agent, status) => {
    const me = await signInAs(email);
    const attempt = uploadAgentPhoto(me.space, agent, false, png());
    if (status === 200) {
      await expect(attempt).resolves.toMatchObject({ mime: "image/png" });
      const [put] = await control.requests({ method: "PUT" });
      expect(put).toMatchObject({ origin: "app", path: `/api/agents/${agent}/avatar` });
    } else {
      await expect(attempt).rejects.toMatchObject({
        status,
        message: "You can't change this photo.",
      });
    }
  });

  it("refuses what is no photo with its message", async () => {
    const me = await signInAs("chen@northwind.test");
    await expect(
      uploadAgentPhoto(me.space, me.agentId, true, blob(["GIF89a"], "image/gif")),
    ).rejects.toMatchObject({ status: 415, message: "Use a PNG, JPEG or WebP image." });
    await expect(
      uploadAgentPhoto(me.space, me.agentId, true, blob(["not a png"], "image/png")),
    ).rejects.toMatchObject({ status: 400 });
  });
});

describe("people and their handles", () => {
  it("gives roles and e-mail addresses, and lets an admin rename an agent but not a person", async () => {
    await signInAs("bruno@northwind.test");
    const roles = await fetchPeopleRoles();
    expect(roles.people.get("nw-alice")).toEqual({ role: "owner", email: "alice@northwind.test" });
    expect(roles.people.get("nw-atlas")).toEqual({ role: null, email: null });

    expect(
      (await patchAgent("nw-atlas", { name: "Atlas Prime", username: "atlas-prime" })).ok,
    ).toBe(true);
    expect((await patchAgent("nw-priya", { name: "P" })).status).toBe(403);
    const taken = await patchAgent("nw-scout", { username: "atlas-prime" });
    expect(taken).toMatchObject({ status: 409, body: { error: "That username is taken" } });
  });
});
