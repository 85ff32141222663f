// Saving and removing a photo. The member's own photo goes to the engine;
// another member's or an agent's goes to the app backend, which checks the
// role of whoever asks.

import { readJsonCopy } from "../core/apiError";
import { appFetch } from "../core/appFetch";
import { engineRequest } from "../core/engineClient";
import { pathSegment } from "../core/engineJson";
import { seedAgentPhoto } from "./agentPhotoStore";
import { readAvatar, type Avatar } from "./avatarRecords";

export const PHOTO_UPLOAD_LIMIT = 1024 * 1024;
export const PHOTO_TOO_LARGE = "That photo is too large. Use one under 1 MB.";
export const PHOTO_WRONG_TYPE = "Use a PNG, JPEG or WebP image.";

export class AvatarError extends Error {
  override readonly name = "AvatarError";

  constructor(
    /** The HTTP status, or 0 for a failure on this device. */
    readonly status: number,
    message: string,
  ) {
    super(message);
  }
}

/** The code an error answer carries: its `error` text, else `error.code`. */
function errorCodeOf(body: unknown): string | null {
  if (!body || typeof body !== "object") return null;
  const error = (body as { error?: unknown }).error;
  if (typeof error === "string") return error;
  if (error && typeof error === "object") {
    const code = (error as { code?: unknown }).code;
    if (typeof code === "string") return code;
  }
  return null;
}

export function photoErrorMessage(code: string | null, status: number): string {
  if (code === "too_large" || status === 413) return PHOTO_TOO_LARGE;
  if (code === "unsupported_type" || status === 415) return PHOTO_WRONG_TYPE;
  if (code === "invalid_image" || status === 400)
    return "That image could not be read, or is smaller than 64 × 64.";
  if (status === 403) return "You can't change this photo.";
  if (status === 404) return "This agent is no longer here.";
  return "Could not save the photo. Try again.";
}

function send(space: string, agentId: string, own: boolean, init: RequestInit): Promise<Response> {
  if (own) {
    return engineRequest(`/v1/spaces/${pathSegment(space)}/agents/${pathSegment(agentId)}/avatar`, {
      ...init,
      silent: true,
    });
  }
  return appFetch(`/api/agents/${pathSegment(agentId)}/avatar`, init);
}

async function failure(res: Response): Promise<AvatarError> {
  return new AvatarError(
    res.status,
    photoErrorMessage(errorCodeOf(await readJsonCopy(res)), res.status),
  );
}

export async function uploadAgentPhoto(
  space: string,
  agentId: string,
  own: boolean,
  image: Blob,
): Promise<Avatar> {
  if (image.size > PHOTO_UPLOAD_LIMIT) throw new AvatarError(413, PHOTO_TOO_LARGE);
  const res = await send(space, agentId, own, {
    method: "PUT",
    headers: { "Content-Type": image.type },
    body: image,
  });
  if (!res.ok) throw await failure(res);
  const body = await readJsonCopy(res);
  const avatar = readAvatar(
    body && typeof body === "object" ? (body as { avatar?: unknown }).avatar : undefined,
  );
  if (!avatar) {
    throw new AvatarError(
      res.status,
      "Saved, but the answer was not understood. Reload to see it.",
    );
  }
  await seedAgentPhoto(space, avatar, image);
  return avatar;
}

export async function deleteAgentPhoto(
  space: string,
  agentId: string,
  own: boolean,
): Promise<void> {
  const res = await send(space, agentId, own, { method: "DELETE" });
  if (!res.ok) throw await failure(res);
}
