// The page's one store of member and agent photos. Photos are loaded once per
// content hash, whatever the number of avatars showing them, kept in the
// space's encrypted cache (the hash makes each entry immutable), and
// remembered as missing when the engine says there is none. Failed loads wait
// 30 s, or until the browser is back online, before they are tried again.

import { deleteCacheRecord, readCacheRecord, writeCacheRecord } from "../core/encryptedCache";
import { engineRequest } from "../core/engineClient";
import { pathSegment } from "../core/engineJson";
import { logger } from "../core/logger";
import { bytesToBase64 } from "../core/nativeShell";
import { isPhotoType, type Avatar } from "../core/avatarRecords";
import { registerMemoryListener } from "../core/memoryListeners";

export const PHOTO_RETRY_MS = 30_000;

const TAG = "avatar";

let index = new Map<string, Avatar>();
const urls = new Map<string, string>();
const missing = new Set<string>();
const inFlight = new Map<string, Promise<string | null>>();
const inFlightToken = new Map<string, object>();
const retryAfter = new Map<string, number>();
const drops = new Map<string, number>();
let generation = 0;
let retryEpoch = 0;
let version = 0;
let retryTimer: ReturnType<typeof setTimeout> | undefined;
let listeningOnline = false;
const listeners = new Set<() => void>();

function notify(): void {
  version++;
  for (const listener of [...listeners]) listener();
}

const missingKey = (space: string, hash: string) => `${space}\u0000${hash}`;
const cacheName = (hash: string) => `avatar:${hash}`;

export function subscribeAgentPhotos(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

/** Changes with every change of the store: the snapshot of `useSyncExternalStore`. */
export function agentPhotosVersion(): number {
  return version;
}

export function photoUrlOf(hash: string): string | undefined {
  return urls.get(hash);
}

export function indexedAvatarOf(agentId: string): Avatar | undefined {
  return index.get(agentId);
}

export function photoRetryEpoch(): number {
  return retryEpoch;
}

interface IndexedAgent {
  agent_id: string;
  avatar?: Avatar | null;
}

/** Rebuilds the agent-to-avatar index; notifies only when an avatar came, went or changed. */
export function setAvatarIndex(agents: readonly IndexedAgent[]): void {
  const next = new Map<string, Avatar>();
  for (const agent of agents) if (agent.avatar) next.set(agent.agent_id, agent.avatar);
  let changed = next.size !== index.size;
  if (!changed) {
    for (const [id, avatar] of next) {
      if (index.get(id)?.hash !== avatar.hash) {
        changed = true;
        break;
      }
    }
  }
  index = next;
  if (changed) notify();
}

function revoke(url: string): void {
  URL.revokeObjectURL(url);
}

/** Drops a photo no agent uses any more: from memory, from the missing marks and from the cache. */
export function forgetAgentPhoto(space: string, hash: string): void {
  const url = urls.get(hash);
  if (url !== undefined) revoke(url);
  urls.delete(hash);
  retryAfter.delete(hash);
  inFlight.delete(hash);
  inFlightToken.delete(hash);
  drops.set(hash, (drops.get(hash) ?? 0) + 1);
  missing.delete(missingKey(space, hash));
  notify();
  deleteCacheRecord(space, cacheName(hash)).catch((error: unknown) =>
    logger.warn(TAG, "cached photo not dropped:", error),
  );
}

/** Forgets every photo; the index too unless `keepIndex` (sign-in keeps it, logout does not). */
export function resetAgentPhotos({ keepIndex = false }: { keepIndex?: boolean } = {}): void {
  for (const url of urls.values()) revoke(url);
  urls.clear();
  missing.clear();
  inFlight.clear();
  inFlightToken.clear();
  retryAfter.clear();
  drops.clear();
  clearTimeout(retryTimer);
  retryTimer = undefined;
  generation++;
  retryEpoch++;
  if (!keepIndex) index = new Map();
  notify();
}

function retryNow(): void {
  clearTimeout(retryTimer);
  retryTimer = undefined;
  if (retryAfter.size === 0) return;
  retryAfter.clear();
  retryEpoch++;
  notify();
}

function armRetry(): void {
  if (!listeningOnline && typeof window !== "undefined") {
    listeningOnline = true;
    window.addEventListener("online", retryNow);
  }
  retryTimer ??= setTimeout(retryNow, PHOTO_RETRY_MS);
}

function base64ToBytes(text: string): Uint8Array<ArrayBuffer> {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

async function fromCache(space: string, hash: string): Promise<Blob | null> {
  try {
    const text = await readCacheRecord(space, cacheName(hash));
    if (text === null) return null;
    const record = JSON.parse(text) as { mime?: unknown; b64?: unknown };
    if (!isPhotoType(record.mime) || typeof record.b64 !== "string") {
      throw new Error("not a photo record");
    }
    return new Blob([base64ToBytes(record.b64)], { type: record.mime as string });
  } catch (error) {
    logger.warn(TAG, "cached photo unreadable, fetching again:", error);
    return null;
  }
}

function writeToCache(space: string, hash: string, mime: string, bytes: Uint8Array): void {
  const text = JSON.stringify({ mime, b64: bytesToBase64(bytes) });
  writeCacheRecord(space, cacheName(hash), text).catch((error: unknown) =>
    logger.warn(TAG, "photo not cached:", error),
  );
}

type Outcome =
  { kind: "photo"; blob: Blob } | { kind: "none" } | { kind: "transient" } | { kind: "permanent" };

async function fetchPhoto(
  space: string,
  agentId: string,
  avatar: Avatar,
  counts: () => boolean,
): Promise<Outcome> {
  const cached = await fromCache(space, avatar.hash);
  if (cached) return { kind: "photo", blob: cached };
  try {
    const res = await engineRequest(
      `/v1/spaces/${pathSegment(space)}/agents/${pathSegment(agentId)}/avatar?h=${encodeURIComponent(avatar.hash)}`,
      { silent: true },
    );
    if (!res.ok) {
      logger.warn(TAG, `photo for ${agentId} answered ${res.status}`);
      return res.status === 404 || res.status === 410 ? { kind: "none" } : { kind: "transient" };
    }
    const header = (res.headers.get("Content-Type") ?? "").split(";")[0]!.trim().toLowerCase();
    const type = header !== "" ? header : avatar.mime;
    if (!isPhotoType(type)) return { kind: "permanent" };
    const bytes = new Uint8Array(await res.arrayBuffer());
    if (counts()) writeToCache(space, avatar.hash, type, bytes);
    return { kind: "photo", blob: new Blob([bytes], { type }) };
  } catch (error) {
    logger.warn(TAG, "photo failed to load:", error);
    return { kind: "transient" };
  }
}

/** The object URL of the photo, loading it once per hash; null when there is none (for now). */
export function loadAgentPhoto(
  space: string,
  agentId: string,
  avatar: Avatar,
): Promise<string | null> {
  const hash = avatar.hash;
  const known = urls.get(hash);
  if (known !== undefined) return Promise.resolve(known);
  if (missing.has(missingKey(space, hash))) return Promise.resolve(null);
  const running = inFlight.get(hash);
  if (running) return running;
  if ((retryAfter.get(hash) ?? 0) > Date.now()) return Promise.resolve(null);

  const gen = generation;
  const drop = drops.get(hash) ?? 0;
  const counts = () => gen === generation && drop === (drops.get(hash) ?? 0);

  const token = {};
  const mine = () => inFlightToken.get(hash) === token;
  const load = (async (): Promise<string | null> => {
    const outcome = await fetchPhoto(space, agentId, avatar, counts);
    const url = outcome.kind === "photo" ? URL.createObjectURL(outcome.blob) : null;
    if (!counts()) {
      if (url !== null) revoke(url);
      return null;
    }
    if (mine()) {
      inFlight.delete(hash);
      inFlightToken.delete(hash);
    }
    const other = urls.get(hash);
    if (other !== undefined) {
      if (url !== null) revoke(url);
      return other;
    }
    if (outcome.kind === "transient") {
      retryAfter.set(hash, Date.now() + PHOTO_RETRY_MS);
      armRetry();
    } else {
      retryAfter.delete(hash);
    }
    if (url !== null) urls.set(hash, url);
    if (outcome.kind === "none") missing.add(missingKey(space, hash));
    notify();
    return url;
  })();
  inFlight.set(hash, load);
  inFlightToken.set(hash, token);
  return load;
}

/** Puts a photo the member just uploaded into the store and the cache, so no request follows. */
export async function seedAgentPhoto(space: string, avatar: Avatar, blob: Blob): Promise<void> {
  if (urls.has(avatar.hash)) return;
  urls.set(avatar.hash, URL.createObjectURL(blob));
  missing.delete(missingKey(space, avatar.hash));
  retryAfter.delete(avatar.hash);
  notify();
  const type = blob.type !== "" ? blob.type : avatar.mime;
  writeToCache(space, avatar.hash, type, new Uint8Array(await new Response(blob).arrayBuffer()));
}

// Sign-in keeps the index of known avatars, logout does not; the dashboard
// store says when the agents change and when a photo is no longer used.
registerMemoryListener({
  signIn: () => resetAgentPhotos({ keepIndex: true }),
  signOut: () => resetAgentPhotos(),
  agentsChanged: setAvatarIndex,
  photoDropped: forgetAgentPhoto,
});
