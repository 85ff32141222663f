// Uploads: the engine hands out a pre-signed object-store address with the
// headers to send, is told when the upload is complete, and signs download
// addresses.

import { engineError, field, json, textField, type Router } from "../http";
import type { Service } from "../service";
import { randomBytes } from "node:crypto";
import { memberAndRoom } from "./rooms";

const MAX_UPLOAD = 10 * 1024 * 1024;

export function registerUploads(router: Router, svc: Service): void {
  const base = "/v1/spaces/:space/rooms/:room/uploads";

  router.post(base, (ctx) => {
    const found = memberAndRoom(svc, ctx, "member");
    if ("status" in found) return found;
    const name = textField(ctx.body, "name");
    const mime = textField(ctx.body, "mime_type");
    const size = field(ctx.body, "size");
    if (!name || !mime || typeof size !== "number" || size < 0) {
      return engineError(400, "bad_request", "name, mime_type and size are required");
    }
    if (size > MAX_UPLOAD) return engineError(413, "too_large", "Files can be up to 10 MB");
    // "up_" and 32 lowercase hexadecimal digits, as documents reference them.
    const uploadId = `up_${randomBytes(16).toString("hex")}`;
    const key = `${found.room.space}/${uploadId}`;
    svc.world.uploads.set(uploadId, {
      upload_id: uploadId,
      space: found.room.space,
      room: found.room.id,
      name,
      mime_type: mime,
      size,
      key,
      complete: false,
    });
    svc.store.expected.set(key, { contentType: mime, maxSize: size });
    const put = svc.store.signedUrl("PUT", key);
    return json(200, {
      upload: { upload_id: uploadId, name, mime_type: mime, size, status: "pending" },
      put_url: put.url,
      put_headers: { "Content-Type": mime },
      expires_at_ms: put.expiresAt,
    });
  });

  router.post(`${base}/:upload/complete`, (ctx) => {
    const found = memberAndRoom(svc, ctx, "member");
    if ("status" in found) return found;
    const upload = svc.world.uploads.get(ctx.params.upload!);
    if (!upload || upload.room !== found.room.id)
      return engineError(404, "not_found", "No such upload");
    const object = svc.store.objects.get(upload.key);
    if (!object) return engineError(409, "not_uploaded", "The file has not arrived yet");
    upload.complete = true;
    upload.size = object.bytes.length;
    return json(200, {
      upload_id: upload.upload_id,
      name: upload.name,
      mime_type: upload.mime_type,
      size: upload.size,
    });
  });

  router.get(`${base}/:upload`, (ctx) => {
    const found = memberAndRoom(svc, ctx);
    if ("status" in found) return found;
    const upload = svc.world.uploads.get(ctx.params.upload!);
    if (!upload || upload.room !== found.room.id || !upload.complete) {
      return engineError(404, "not_found", "No such upload");
    }
    const signed = svc.store.signedUrl("GET", upload.key);
    return json(200, { url: signed.url, expires_at_ms: signed.expiresAt });
  });
}
