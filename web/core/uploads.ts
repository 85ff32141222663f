// Attachments go to the object store, not through the engine: the engine
// hands out a pre-signed address and the headers to send, the browser PUTs
// the bytes there itself, and the engine is told the upload is complete.
// Signed download addresses and local "blob:" previews are cached here.

import { FILE_LIMIT, normaliseFileType, type FileRef } from "./attachmentRules";
import { engineJson, jsonInit, pathSegment } from "./engineJson";
import { downscaleImage } from "./imageDownscale";

export type UploadStage = "creating" | "sending" | "completing" | "done";

interface CreateAnswer {
  put_url?: unknown;
  put_headers?: unknown;
  upload?: { upload_id?: unknown } | null;
}

function uploadsPath(space: string, room: string): string {
  return `/v1/spaces/${pathSegment(space)}/rooms/${pathSegment(room)}/uploads`;
}

function stopWhenAborted(signal: AbortSignal | undefined): void {
  signal?.throwIfAborted();
}

function headersOf(value: unknown): Record<string, string> {
  const headers: Record<string, string> = {};
  if (value && typeof value === "object" && !Array.isArray(value)) {
    for (const [name, v] of Object.entries(value)) if (typeof v === "string") headers[name] = v;
  }
  return headers;
}

function readFileRef(value: unknown): FileRef {
  const v = (value ?? {}) as Record<string, unknown>;
  if (typeof v.upload_id !== "string") throw new Error("Upload failed (no upload id)");
  return {
    upload_id: v.upload_id,
    name: typeof v.name === "string" ? v.name : "",
    mime_type: typeof v.mime_type === "string" ? v.mime_type : "",
    size: typeof v.size === "number" ? v.size : 0,
  };
}

function uploadName(file: File): string {
  if (file.name !== "") return file.name;
  const subtype = file.type.includes("/") ? file.type.slice(file.type.indexOf("/") + 1) : "";
  return `image.${subtype === "" ? "png" : subtype}`;
}

/**
 * Uploads one attachment and answers its file reference. `onStage` hears each
 * step as it starts, for the composer's progress.
 */
export async function uploadAttachment(
  space: string,
  room: string,
  original: File,
  signal?: AbortSignal,
  onStage?: (stage: UploadStage) => void,
): Promise<FileRef> {
  const file = await downscaleImage(normaliseFileType(original));
  stopWhenAborted(signal);
  if (file.size > FILE_LIMIT) throw new Error("Over the 10 MB limit");

  onStage?.("creating");
  const base = uploadsPath(space, room);
  const created = await engineJson<CreateAnswer>(
    base,
    jsonInit(
      "POST",
      { name: uploadName(file), mime_type: file.type, size: file.size },
      { silent: true, ...(signal ? { signal } : {}) },
    ),
  );
  const uploadId = created?.upload?.upload_id;
  const putUrl = created?.put_url;
  if (typeof uploadId !== "string" || typeof putUrl !== "string") {
    throw new Error("Upload failed (no upload address)");
  }

  stopWhenAborted(signal);
  onStage?.("sending");
  // Plain fetch with exactly the signed headers: the object store never sees
  // the engine's bearer token.
  const put = await fetch(putUrl, {
    method: "PUT",
    headers: headersOf(created?.put_headers),
    body: file,
    credentials: "omit",
    ...(signal ? { signal } : {}),
  });
  if (!put.ok) throw new Error(`Upload failed (${put.status})`);

  stopWhenAborted(signal);
  onStage?.("completing");
  const done = await engineJson(
    `${base}/${pathSegment(uploadId)}/complete`,
    jsonInit("POST", {}, { silent: true, ...(signal ? { signal } : {}) }),
  );
  const ref = readFileRef(done);
  onStage?.("done");
  return ref;
}

// Signed download addresses, per space/room/upload id.

const REUSE_MARGIN_MS = 30_000;
const PRUNE_AFTER_MS = 10 * 60_000;

interface SignedAddress {
  url: string;
  expiresAt: number;
  space: string;
  room: string;
  uploadId: string;
}

const addresses = new Map<string, SignedAddress>();
const inFlight = new Map<string, Promise<string>>();

function prune(now: number): void {
  for (const [key, entry] of addresses) {
    if (entry.expiresAt < now - PRUNE_AFTER_MS) addresses.delete(key);
  }
}

export async function getUploadUrl(
  space: string,
  room: string,
  uploadId: string,
  options: { force?: boolean } = {},
): Promise<string> {
  const key = [space, room, uploadId].join("/");
  if (!options.force) {
    const cached = addresses.get(key);
    if (cached && cached.expiresAt - Date.now() > REUSE_MARGIN_MS) return cached.url;
    const pending = inFlight.get(key);
    if (pending) return pending;
  }
  // assigned before the request reaches its first await, where it is read
  let request!: Promise<string>;
  request = (async () => {
    const answer = await engineJson<{ url?: unknown; expires_at_ms?: unknown }>(
      `${uploadsPath(space, room)}/${pathSegment(uploadId)}`,
      { silent: true },
    );
    if (typeof answer?.url !== "string") throw new Error("No download address");
    const url = answer.url;
    if (inFlight.get(key) === request) {
      prune(Date.now());
      const expiresAt = typeof answer.expires_at_ms === "number" ? answer.expires_at_ms : 0;
      addresses.set(key, { url, expiresAt, space, room, uploadId });
    }
    return url;
  })();
  inFlight.set(key, request);
  const clear = () => {
    if (inFlight.get(key) === request) inFlight.delete(key);
  };
  request.then(clear, clear);
  return request;
}

/** The space, room and upload id a cached download address was issued for. */
export function findUploadByUrl(
  url: string,
): { space: string; room: string; uploadId: string } | null {
  for (const entry of addresses.values()) {
    if (entry.url === url)
      return { space: entry.space, room: entry.room, uploadId: entry.uploadId };
  }
  return null;
}

// Local "blob:" addresses of downloaded files, newest last.

const BLOB_LIMIT = 30;
const blobs = new Map<string, string>();

function revoke(address: string): void {
  if (address.startsWith("blob:")) URL.revokeObjectURL(address);
}

export function rememberBlobUrl(key: string, address: string): void {
  const old = blobs.get(key);
  if (old !== undefined && old !== address) revoke(old);
  blobs.delete(key);
  blobs.set(key, address);
  while (blobs.size > BLOB_LIMIT) {
    const [oldestKey, oldest] = blobs.entries().next().value as [string, string];
    blobs.delete(oldestKey);
    revoke(oldest);
  }
}

export function getBlobUrl(key: string): string | undefined {
  return blobs.get(key);
}

export function clearUploadUrlCaches(): void {
  for (const address of blobs.values()) revoke(address);
  blobs.clear();
  addresses.clear();
  inFlight.clear();
}
