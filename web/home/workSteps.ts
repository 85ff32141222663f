// The engine's step calls for Works. None is silent: a failure also shows the
// engine client's error toast, and raises ApiError to the caller.

import type { EngineRequestOptions } from "../core/engineClient";
import { engineJson, jsonInit, pathSegment } from "../core/engineJson";

export type VerifyAction = "approve" | { reject: { feedback: string } };

function roomPath(space: string, room: string): string {
  return `/v1/spaces/${pathSegment(space)}/rooms/${pathSegment(room)}`;
}

function stepPath(space: string, room: string, step: string): string {
  return `${roomPath(space, room)}/steps/${pathSegment(step)}`;
}

export async function verifyStep(
  space: string,
  room: string,
  step: string,
  action: VerifyAction,
): Promise<void> {
  await engineJson(`${stepPath(space, room, step)}/verify`, jsonInit("POST", { action }));
}

export async function skipStep(space: string, room: string, step: string): Promise<void> {
  await engineJson(`${stepPath(space, room, step)}/skip`, jsonInit("POST", {}));
}

/** Makes a new Work from a template; answers the new Work's room id. */
export async function promoteWork(space: string, room: string): Promise<string> {
  const answer = await engineJson<{ id?: unknown }>(
    `${roomPath(space, room)}/promote`,
    jsonInit("POST", {}),
  );
  if (typeof answer?.id !== "string" || answer.id === "") {
    throw new Error("The new Work's id was missing from the answer.");
  }
  return answer.id;
}

/** Starts a queued Work. The engine answers 409 when it had already started. */
export async function startWork(
  space: string,
  room: string,
  opts?: EngineRequestOptions,
): Promise<void> {
  await engineJson(`${roomPath(space, room)}/start`, jsonInit("POST", {}, opts));
}
