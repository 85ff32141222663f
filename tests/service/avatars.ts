// Member and agent photos, shared by the engine (a member's own photo) and
// the app backend (another member's or an agent's): the bytes are kept by
// their SHA-256, the agent holds the avatar record, and the space hears an
// "agent_update".

import { createHash } from "node:crypto";
import { engineError, appError, json, type Reply } from "./http";
import type { Service } from "./service";
import type { AgentRec, Avatar } from "./world";

export const PHOTO_LIMIT = 1024 * 1024;
const TYPES = ["image/png", "image/jpeg", "image/webp"];

function looksLike(mime: string, bytes: Buffer): boolean {
  if (mime === "image/png")
    return bytes.subarray(0, 4).equals(Buffer.from([0x89, 0x50, 0x4e, 0x47]));
  if (mime === "image/jpeg") return bytes[0] === 0xff && bytes[1] === 0xd8 && bytes[2] === 0xff;
  return (
    bytes.subarray(0, 4).toString("latin1") === "RIFF" &&
    bytes.subarray(8, 12).toString("latin1") === "WEBP"
  );
}

type ErrorReply = (status: number, code: string, message: string) => Reply;

export const engineFlavour: ErrorReply = engineError;
export const appFlavour: ErrorReply = (status, code) => appError(status, code);

/** Stores the photo for the agent; the answer with the new avatar, or the error. */
export function putPhoto(
  svc: Service,
  agent: AgentRec,
  contentType: string | undefined,
  bytes: Buffer,
  fail: ErrorReply,
): Reply {
  const mime = (contentType ?? "").split(";")[0]!.trim().toLowerCase();
  if (bytes.length > PHOTO_LIMIT) return fail(413, "too_large", "Photos can be up to 1 MB");
  if (!TYPES.includes(mime)) return fail(415, "unsupported_type", "Use a PNG, JPEG or WebP image");
  if (bytes.length === 0 || !looksLike(mime, bytes)) {
    return fail(400, "invalid_image", "The image could not be read");
  }
  const hash = createHash("sha256").update(bytes).digest("hex");
  svc.world.photos.set(hash, { mime, bytes: Buffer.from(bytes) });
  const avatar: Avatar = { hash, mime, updated_at_ms: svc.world.now() };
  agent.avatar = avatar;
  announce(svc, agent);
  return json(200, { avatar });
}

export function deletePhoto(svc: Service, agent: AgentRec): Reply {
  agent.avatar = null;
  announce(svc, agent);
  return { status: 204 };
}

export function announce(svc: Service, agent: AgentRec): void {
  svc.hub.emit(agent.space, "agent_update", {
    space_id: agent.space,
    agent_id: agent.agent_id,
    name: agent.name,
    username: agent.username,
    avatar: agent.avatar,
  });
}
