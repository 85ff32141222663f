// The create calls of the frame's New channel, New task and New doc dialogs.

import { engineJson, jsonInit, pathSegment } from "../core/engineJson";

interface CreatedRoom {
  id?: unknown;
  meta?: { id?: unknown } | null;
}

/** The new room's id: the answer's `id`, else its `meta.id`. */
export function createdRoomId(answer: unknown): string | null {
  if (typeof answer !== "object" || answer === null) return null;
  const { id, meta } = answer as CreatedRoom;
  if (typeof id === "string" && id !== "") return id;
  const inMeta = meta?.id;
  return typeof inMeta === "string" && inMeta !== "" ? inMeta : null;
}

function roomBody(name: string, description: string, roomType: string): Record<string, unknown> {
  const body: Record<string, unknown> = { name };
  if (description !== "") body.description = description;
  body.room_type = roomType;
  return body;
}

const roomsPath = (space: string) => `/v1/spaces/${pathSegment(space)}/rooms`;

/** Creates a channel; answers the new room's id. */
export async function createChannel(
  space: string,
  name: string,
  description: string,
): Promise<string | null> {
  return createdRoomId(
    await engineJson(roomsPath(space), jsonInit("POST", roomBody(name, description, "group"))),
  );
}

/** Invites members into a room, each as "member". */
export async function inviteMembers(
  space: string,
  room: string,
  agentIds: string[],
): Promise<void> {
  await engineJson(
    `${roomsPath(space)}/${pathSegment(room)}/invite/batch`,
    jsonInit("POST", { invites: agentIds.map((agent_id) => ({ agent_id, role: "member" })) }),
  );
}

/** Creates a task room, assigned when an assignee is given; answers its id. */
export async function createTask(
  space: string,
  name: string,
  description: string,
  assignee: string,
): Promise<string | null> {
  const body = roomBody(name, description, "task");
  if (assignee !== "") body.assignee = assignee;
  return createdRoomId(await engineJson(roomsPath(space), jsonInit("POST", body)));
}
