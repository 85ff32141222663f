// A document's content as numbered versions: each save appends a version
// entry to the document's room (its payload's `metadata.doc_version.number`)
// and the Markdown is kept beside it. Saves name the version they started
// from and are refused when a newer one exists; image references must be
// finished uploads of the document's own room, at most 100 of them.

import { engineError, field, json, textField, type Ctx, type Router } from "../http";
import type { Service } from "../service";
import type { EntryRec, RoomRec, World } from "../world";
import { memberAndRoom } from "./rooms";
import { roomView } from "./views";

const contents = new WeakMap<RoomRec, Map<number, string>>();

function contentsOf(room: RoomRec): Map<number, string> {
  let map = contents.get(room);
  if (!map) contents.set(room, (map = new Map()));
  return map;
}

const versionNumber = (entry: EntryRec): number | null => {
  const v = (entry.payload.metadata as { doc_version?: { number?: unknown } } | undefined)
    ?.doc_version;
  return typeof v?.number === "number" ? v.number : null;
};

export const versionEntries = (room: RoomRec): EntryRec[] =>
  room.entries.filter((e) => versionNumber(e) !== null);

/** Appends a version of a document: the entry, its content, and the kind's counters. */
export function appendDocVersion(
  world: World,
  room: RoomRec,
  author: string,
  content: string,
  at = world.now(),
): EntryRec {
  const number =
    (versionEntries(room).at(-1) ? versionNumber(versionEntries(room).at(-1)!)! : 0) + 1;
  const entry = world.append(
    room,
    author,
    {
      type: "message",
      message_id: `docv-${room.id}-${number}`,
      parts: [],
      mentions: [],
      metadata: { doc_version: { number } },
    },
    at,
  );
  contentsOf(room).set(entry.global_index, content);
  Object.assign(room.kind, {
    current_version: entry.global_index,
    version_count: number,
    updated_at_ms: at,
  });
  return entry;
}

function preview(content: string): string {
  const flat = content
    .replace(/[#>*_`~-]+/g, " ")
    .replace(/\s+/g, " ")
    .trim();
  return [...flat].slice(0, 120).join("");
}

function versionView(room: RoomRec, entry: EntryRec, withList = false) {
  const content = contentsOf(room).get(entry.global_index) ?? "";
  return {
    index: entry.global_index,
    number: versionNumber(entry)!,
    author: entry.sender,
    saved_at_ms: entry.timestamp_ms,
    ...(withList ? { preview: preview(content), bytes: Buffer.byteLength(content) } : {}),
  };
}

const UPLOAD_REF = /ovela-upload:\/\/(up_[0-9a-f]{32})/g;

export function registerDocContent(router: Router, svc: Service): void {
  const docOf = (ctx: Ctx, need: "read" | "member" = "read") => {
    const found = memberAndRoom(
      svc,
      { ...ctx, params: { ...ctx.params, room: ctx.params.doc! } },
      need,
    );
    if ("status" in found) return found;
    if (found.room.kind.type !== "doc") return engineError(404, "not_found", "Document not found");
    return found;
  };

  router.get("/v1/spaces/:space/docs/:doc", (ctx) => {
    const found = docOf(ctx);
    if ("status" in found) return found;
    const { room, who } = found;
    const newest = versionEntries(room).at(-1);
    return json(200, {
      room: roomView(svc.world, room, who.agentId),
      content: newest ? (contentsOf(room).get(newest.global_index) ?? "") : "",
      ...(newest ? { version: versionView(room, newest) } : {}),
    });
  });

  router.get("/v1/spaces/:space/docs/:doc/versions", (ctx) => {
    const found = docOf(ctx);
    if ("status" in found) return found;
    const before = Number(ctx.query.get("before") ?? Number.MAX_SAFE_INTEGER);
    const limit = Math.max(1, Math.min(100, Number(ctx.query.get("limit") ?? 20) || 20));
    const older = versionEntries(found.room)
      .filter((e) => e.global_index < before)
      .reverse();
    const page = older.slice(0, limit);
    const more = older.length > limit;
    return json(200, {
      versions: page.map((e) => versionView(found.room, e, true)),
      ...(more ? { next: String(page.at(-1)!.global_index) } : {}),
    });
  });

  router.get("/v1/spaces/:space/docs/:doc/versions/:index", (ctx) => {
    const found = docOf(ctx);
    if ("status" in found) return found;
    const index = Number(ctx.params.index);
    const entry = versionEntries(found.room).find((e) => e.global_index === index);
    if (!entry) return engineError(404, "not_found", "No such version");
    return json(200, {
      content: contentsOf(found.room).get(index) ?? "",
      version: versionView(found.room, entry),
    });
  });

  router.put("/v1/spaces/:space/docs/:doc/content", (ctx) => {
    const found = docOf(ctx, "member");
    if ("status" in found) return found;
    const { room, who } = found;
    const role = room.members.find((m) => m.agent_id === who.agentId)?.role;
    if (!role || role === "readonly")
      return engineError(403, "forbidden", "You can read this doc but not edit it");
    const content = textField(ctx.body, "content");
    if (content === null) return engineError(400, "bad_request", "content must be a text");
    const base = field(ctx.body, "base_version");
    const current = room.kind.current_version;
    if (base !== undefined && base !== null && typeof current === "number" && base !== current) {
      return json(409, {
        error: {
          code: "version_conflict",
          message: "A newer version exists",
          current_version: current,
        },
      });
    }
    const refs = [...content.matchAll(UPLOAD_REF)].map((m) => m[1]!);
    if (new Set(refs).size > 100)
      return engineError(400, "too_many_upload_refs", "At most 100 images in a doc");
    for (const id of refs) {
      const upload = svc.world.uploads.get(id);
      if (!upload || upload.room !== room.id || !upload.complete) {
        return json(400, {
          error: {
            code: "invalid_upload_ref",
            message: "An image reference is not an upload of this doc",
            details: { upload_id: id },
          },
        });
      }
    }
    const entry = appendDocVersion(svc.world, room, who.agentId, content);
    svc.emitEntry(room, entry);
    return json(200, {
      room: roomView(svc.world, room, who.agentId),
      version: versionView(room, entry),
    });
  });
}

/** A document room's own fields on the room change: its status, and the approved version with it. */
export function applyDocRoomFields(room: RoomRec, body: unknown): void {
  if (room.kind.type !== "doc") return;
  const status = field(body, "doc_status");
  if (typeof status !== "string") return;
  if (!["draft", "in_review", "approved", "archived"].includes(status)) return;
  room.kind.status = status;
  if (status === "approved") room.kind.approved_version = room.kind.current_version;
  room.kind.updated_at_ms = Date.now();
}
