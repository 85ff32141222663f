// The engine calls of one document's content: the read with its newest
// version, the versions, the save against a base version with its refusals,
// and the room's name and status. Answers are read here; ids are encoded.

import { ApiError, errorMessageOf, readJsonCopy } from "../core/apiError";
import { engineRequest, type EngineRequestOptions } from "../core/engineClient";
import { engineJson, jsonInit, pathSegment } from "../core/engineJson";
import { isNumber, isObject, isText } from "../core/jsonValues";
import { invalidateRoomDetails } from "../core/ttlCache";
import { DOC_STATUS_LABELS, DOC_STATUSES } from "../ui/docStatus";
import type { DocStatus } from "./documentsApi";

export { DOC_STATUS_LABELS, DOC_STATUSES };

export interface DocKind {
  status: DocStatus;
  owner?: string;
  reviewers: string[];
  description?: string;
  current_version?: number;
  approved_version?: number;
  version_count?: number;
  updated_at_ms?: number;
}

export interface DocRoom {
  name: string;
  kind: DocKind;
}

export interface DocVersion {
  index: number;
  number: number;
  author: string;
  saved_at_ms: number;
  preview?: string;
  bytes?: number;
}

export interface DocContent {
  room: DocRoom;
  content: string;
  version?: DocVersion;
}

export interface DocVersionPage {
  versions: DocVersion[];
  next?: string;
}

export const CONFLICT_TEXT = "Someone saved a newer version while you were editing.";
export const INVALID_UPLOAD_TEXT =
  "An image in this doc can't be saved: it was uploaded somewhere else or never finished uploading. Remove it and add it again.";
export const TOO_MANY_IMAGES_TEXT =
  "A doc can hold at most 100 images. Remove some and save again.";

export class DocConflictError extends Error {
  override readonly name = "DocConflictError";
  constructor(readonly currentVersion: number | undefined) {
    super(CONFLICT_TEXT);
  }
}

export class InvalidUploadRefError extends Error {
  override readonly name = "InvalidUploadRefError";
  constructor(readonly uploadId: string | undefined) {
    super(INVALID_UPLOAD_TEXT);
  }
}

const int = (value: unknown): number | undefined =>
  isNumber(value) && Number.isFinite(value) ? Math.trunc(value) : undefined;

export function readDocKind(value: unknown): DocKind {
  const v = isObject(value) ? value : {};
  const kind: DocKind = {
    status: DOC_STATUSES.find((s) => s === v.status) ?? "draft",
    reviewers: Array.isArray(v.reviewers) ? v.reviewers.filter(isText) : [],
  };
  if (isText(v.owner)) kind.owner = v.owner;
  if (isText(v.description)) kind.description = v.description;
  for (const key of [
    "current_version",
    "approved_version",
    "version_count",
    "updated_at_ms",
  ] as const) {
    const n = int(v[key]);
    if (n !== undefined) kind[key] = n;
  }
  return kind;
}

export function readDocRoom(value: unknown): DocRoom {
  const v = isObject(value) ? value : {};
  const meta = isObject(v.meta) ? v.meta : {};
  const name = isText(v.name) ? v.name : isText(meta.name) ? meta.name : "";
  return { name, kind: readDocKind(isObject(v.kind) ? v.kind : meta.kind) };
}

export function readDocVersion(value: unknown): DocVersion | null {
  if (!isObject(value)) return null;
  const index = int(value.index);
  const number = int(value.number);
  if (index === undefined || number === undefined) return null;
  const version: DocVersion = {
    index,
    number,
    author: isText(value.author) ? value.author : "",
    saved_at_ms: int(value.saved_at_ms) ?? 0,
  };
  if (isText(value.preview)) version.preview = value.preview;
  const bytes = int(value.bytes);
  if (bytes !== undefined) version.bytes = bytes;
  return version;
}

export function readDocContent(value: unknown): DocContent {
  const v = isObject(value) ? value : {};
  const out: DocContent = {
    room: readDocRoom(v.room),
    content: isText(v.content) ? v.content : "",
  };
  const version = readDocVersion(v.version);
  if (version) out.version = version;
  return out;
}

const docPath = (space: string, doc: string) =>
  `/v1/spaces/${pathSegment(space)}/docs/${pathSegment(doc)}`;

export async function getDoc(
  space: string,
  doc: string,
  options: EngineRequestOptions = {},
): Promise<DocContent> {
  return readDocContent(await engineJson(docPath(space, doc), options));
}

export async function getDocVersion(
  space: string,
  doc: string,
  index: number,
  options: EngineRequestOptions = {},
): Promise<{ content: string; version: DocVersion | null }> {
  const answer = await engineJson(`${docPath(space, doc)}/versions/${pathSegment(index)}`, options);
  const v = isObject(answer) ? answer : {};
  return { content: isText(v.content) ? v.content : "", version: readDocVersion(v.version) };
}

export async function listDocVersions(
  space: string,
  doc: string,
  before: string | undefined,
  limit: number | undefined,
  options: EngineRequestOptions = {},
): Promise<DocVersionPage> {
  const query = new URLSearchParams();
  if (before !== undefined) query.set("before", before);
  if (limit !== undefined) query.set("limit", String(limit));
  const text = query.toString();
  const answer = await engineJson(
    `${docPath(space, doc)}/versions${text ? `?${text}` : ""}`,
    options,
  );
  const v = isObject(answer) ? answer : {};
  const versions = Array.isArray(v.versions)
    ? v.versions.map(readDocVersion).filter((x): x is DocVersion => x !== null)
    : [];
  const next = isText(v.next) && v.next !== "" ? v.next : isNumber(v.next) ? String(v.next) : "";
  return next ? { versions, next } : { versions };
}

/** The error a refused save answers with, read from its status and body. */
export function saveError(status: number, body: unknown): Error {
  const error = isObject(body) && isObject(body.error) ? body.error : {};
  if (status === 409) return new DocConflictError(int(error.current_version));
  if (status === 400 && error.code === "invalid_upload_ref") {
    const details = isObject(error.details) ? error.details : {};
    return new InvalidUploadRefError(isText(details.upload_id) ? details.upload_id : undefined);
  }
  if (status === 400 && error.code === "too_many_upload_refs")
    return new ApiError(400, TOO_MANY_IMAGES_TEXT);
  return new ApiError(status, errorMessageOf(body, status));
}

export interface SavedVersion {
  room: DocRoom;
  version: { index: number; number: number; saved_at_ms: number };
}

export async function saveDocContent(
  space: string,
  doc: string,
  content: string,
  baseVersion: number | undefined,
): Promise<SavedVersion> {
  const body: Record<string, unknown> = { content };
  if (baseVersion !== undefined) body.base_version = baseVersion;
  const res = await engineRequest(
    `${docPath(space, doc)}/content`,
    jsonInit("PUT", body, { silent: true }),
  );
  if (!res.ok) throw saveError(res.status, await readJsonCopy(res));
  const answer = (await readJsonCopy(res)) as unknown;
  const v = isObject(answer) ? answer : {};
  const version = isObject(v.version) ? v.version : {};
  const index = int(version.index);
  const number = int(version.number);
  if (index === undefined || number === undefined)
    throw new Error("The save answer named no version");
  return {
    room: readDocRoom(v.room),
    version: { index, number, saved_at_ms: int(version.saved_at_ms) ?? Date.now() },
  };
}

export type DocRoomFields = { name: string } | { doc_status: DocStatus };

/** Renames the document or changes its status; the room's cached details go either way. */
export async function updateDocRoom(
  space: string,
  room: string,
  fields: DocRoomFields,
): Promise<unknown> {
  try {
    return await engineJson(
      `/v1/spaces/${pathSegment(space)}/rooms/${pathSegment(room)}`,
      jsonInit("PATCH", fields),
    );
  } finally {
    invalidateRoomDetails(room);
  }
}

/** Creates a document room; answers the raw room (its id is read by the caller). */
export async function createDocRoom(
  space: string,
  name: string,
  description = "",
): Promise<unknown> {
  const body: Record<string, unknown> = { name };
  if (description !== "") body.description = description;
  body.room_type = "doc";
  return engineJson(`/v1/spaces/${pathSegment(space)}/rooms`, jsonInit("POST", body));
}
