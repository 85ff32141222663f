// The engine calls of documents: the space's document index, placement,
// creation with content, collections, and links between documents and
// rooms. Answers are read here by defensive readers; ids are encoded.

import type { EngineRequestOptions } from "../core/engineClient";
import { engineJson, jsonInit, pathSegment } from "../core/engineJson";
import { isObject, isText } from "../core/jsonValues";

export type DocStatus = "draft" | "in_review" | "approved" | "archived";

export interface DocIndexEntry {
  id: string;
  title: string;
  collection_id?: string;
  parent_id?: string;
  position: number;
  status: DocStatus;
  owner: string;
  version_count: number;
  updated_at_ms: number;
}

export interface DocCollection {
  id: string;
  name: string;
  description: string;
  position: number;
  created_by: string;
}

export interface DocIndex {
  documents: DocIndexEntry[];
  collections: DocCollection[];
}

export interface LinkedDoc {
  document: DocIndexEntry;
  collection_name: string;
  linked_at_ms: number;
}

export interface DocBacklink {
  source: { kind: "conversation" | "task" | "doc"; id: string; name: string };
  message_index?: number;
  excerpt?: string;
  by: string;
  at_ms: number;
}

const STATUSES: readonly DocStatus[] = ["draft", "in_review", "approved", "archived"];

const int = (value: unknown): number =>
  typeof value === "number" && Number.isFinite(value) ? Math.trunc(value) : 0;
const text = (value: unknown): string => (isText(value) ? value : "");

export function readDocIndexEntry(value: unknown): DocIndexEntry | null {
  if (!isObject(value) || !isText(value.id) || value.id === "") return null;
  const entry: DocIndexEntry = {
    id: value.id,
    title: text(value.title),
    position: int(value.position),
    status: STATUSES.find((s) => s === value.status) ?? "draft",
    owner: text(value.owner),
    version_count: int(value.version_count),
    updated_at_ms: int(value.updated_at_ms),
  };
  if (isText(value.collection_id) && value.collection_id !== "")
    entry.collection_id = value.collection_id;
  if (isText(value.parent_id) && value.parent_id !== "") entry.parent_id = value.parent_id;
  return entry;
}

export function readDocCollection(value: unknown): DocCollection | null {
  if (!isObject(value) || !isText(value.id) || value.id === "") return null;
  return {
    id: value.id,
    name: text(value.name),
    description: text(value.description),
    position: int(value.position),
    created_by: text(value.created_by),
  };
}

function readList<T>(value: unknown, read: (item: unknown) => T | null): T[] {
  if (!Array.isArray(value)) return [];
  return value.map(read).filter((item): item is T => item !== null);
}

export function readDocIndex(value: unknown): DocIndex {
  const v = isObject(value) ? value : {};
  return {
    documents: readList(v.documents, readDocIndexEntry),
    collections: readList(v.collections, readDocCollection),
  };
}

export function readLinkedDoc(value: unknown): LinkedDoc | null {
  if (!isObject(value)) return null;
  const document = readDocIndexEntry(value.document);
  if (!document) return null;
  return {
    document,
    collection_name: text(value.collection_name),
    linked_at_ms: int(value.linked_at_ms),
  };
}

const BACKLINK_KINDS = ["conversation", "task", "doc"] as const;

export function readBacklink(value: unknown): DocBacklink | null {
  if (!isObject(value) || !isObject(value.source)) return null;
  const { source } = value;
  const kind = BACKLINK_KINDS.find((k) => k === source.kind);
  if (!kind || !isText(source.id) || source.id === "") return null;
  const link: DocBacklink = {
    source: { kind, id: source.id, name: text(source.name) },
    by: text(value.by),
    at_ms: int(value.at_ms),
  };
  if (typeof value.message_index === "number" && Number.isFinite(value.message_index))
    link.message_index = Math.trunc(value.message_index);
  if (isText(value.excerpt) && value.excerpt !== "") link.excerpt = value.excerpt;
  return link;
}

const spacePath = (space: string) => `/v1/spaces/${pathSegment(space)}`;
const docPath = (space: string, id: string) => `${spacePath(space)}/documents/${pathSegment(id)}`;
const collectionPath = (space: string, id: string) =>
  `${spacePath(space)}/doc-collections/${pathSegment(id)}`;

export async function listDocuments(space: string): Promise<DocIndex> {
  return readDocIndex(await engineJson(`${spacePath(space)}/documents`, { silent: true }));
}

export async function getDocument(
  space: string,
  id: string,
  options: EngineRequestOptions = {},
): Promise<{ backlinks: DocBacklink[] }> {
  const answer = await engineJson(docPath(space, id), options);
  return { backlinks: readList(isObject(answer) ? answer.backlinks : null, readBacklink) };
}

/** Placement fields; an empty text stands for none (Unfiled, or the top level). */
export interface DocPlacement {
  collection_id?: string;
  parent_id?: string;
  position?: number;
}

export async function updateDocument(
  space: string,
  id: string,
  fields: DocPlacement,
  options: EngineRequestOptions = {},
): Promise<void> {
  await engineJson(docPath(space, id), jsonInit("PATCH", fields, options));
}

/** Creates a document with its first content; answers the new document's id. */
export async function createDoc(
  space: string,
  title: string,
  content: string | undefined,
  isPublic: boolean,
): Promise<string> {
  const answer = await engineJson(
    `${spacePath(space)}/rooms`,
    jsonInit("POST", {
      name: title,
      room_type: "doc",
      content: content ?? "",
      is_public: isPublic,
    }),
  );
  const v = isObject(answer) ? answer : {};
  if (isText(v.id) && v.id !== "") return v.id;
  const meta = isObject(v.meta) ? v.meta : {};
  if (isText(meta.id) && meta.id !== "") return meta.id;
  throw new Error("The doc was created but no id came back");
}

export interface CollectionFields {
  name: string;
  description?: string;
}

function readAnsweredCollection(answer: unknown): DocCollection {
  const collection = readDocCollection(answer);
  if (!collection) throw new Error("The collection answer was not readable");
  return collection;
}

export async function createCollection(
  space: string,
  fields: CollectionFields & { position: number },
  options: EngineRequestOptions = {},
): Promise<DocCollection> {
  const body: Record<string, unknown> = { name: fields.name, position: fields.position };
  if (fields.description) body.description = fields.description;
  return readAnsweredCollection(
    await engineJson(`${spacePath(space)}/doc-collections`, jsonInit("POST", body, options)),
  );
}

export async function updateCollection(
  space: string,
  id: string,
  fields: CollectionFields,
  options: EngineRequestOptions = {},
): Promise<DocCollection> {
  const body = { name: fields.name, description: fields.description ?? "" };
  return readAnsweredCollection(
    await engineJson(collectionPath(space, id), jsonInit("PATCH", body, options)),
  );
}

/** Fails with 409 while the collection holds documents, 403 for neither its creator nor an admin. */
export async function deleteCollection(
  space: string,
  id: string,
  options: EngineRequestOptions = {},
): Promise<void> {
  await engineJson(collectionPath(space, id), { ...options, method: "DELETE" });
}

export async function listLinkedDocs(space: string, room: string): Promise<LinkedDoc[]> {
  const answer = await engineJson(`${spacePath(space)}/rooms/${pathSegment(room)}/documents`, {
    silent: true,
  });
  return readList(isObject(answer) ? answer.documents : null, readLinkedDoc);
}

export async function linkDocToRoom(space: string, doc: string, room: string): Promise<void> {
  await engineJson(`${docPath(space, doc)}/links`, jsonInit("POST", { room_id: room }));
}

export async function unlinkDocFromRoom(space: string, doc: string, room: string): Promise<void> {
  await engineJson(`${docPath(space, doc)}/links/${pathSegment(room)}`, { method: "DELETE" });
}
