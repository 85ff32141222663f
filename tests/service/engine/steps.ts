// A Work's steps: the reviewer approves or sends back a step under review,
// the owner skips a step, and the owner (or an organisation owner or admin)
// starts a queued Work. Each change goes out on the space stream: the step
// as "steps_update", the Work as "work_update".

import { engineError, field, json, type Reply, type Router } from "../http";
import type { Service } from "../service";
import type { RoomRec } from "../world";
import type { Member } from "./auth";
import { memberAndRoom } from "./rooms";

type StepRec = Record<string, unknown> & { id: string };

const DONE = new Set(["verified", "skipped"]);

function stepsOf(room: RoomRec): StepRec[] {
  const steps = room.kind.steps;
  return Array.isArray(steps)
    ? steps.filter((s): s is StepRec => !!s && typeof s === "object" && typeof s.id === "string")
    : [];
}

/** The agent id that reviews a step, or null (no review, an automated check, unreadable). */
function reviewerOf(room: RoomRec, step: StepRec): string | null {
  const verifier = step.verifier ?? "none";
  let reviewer: unknown = null;
  if (verifier === "default") reviewer = room.kind.default_verifier ?? "owner";
  else if (verifier && typeof verifier === "object" && "custom" in verifier)
    reviewer = (verifier as { custom: unknown }).custom;
  if (reviewer === "owner") return typeof room.kind.owner === "string" ? room.kind.owner : null;
  if (reviewer && typeof reviewer === "object" && "agent" in reviewer) {
    const agent = (reviewer as { agent: unknown }).agent;
    const id =
      agent && typeof agent === "object" ? (agent as { reviewer?: unknown }).reviewer : null;
    return typeof id === "string" ? id : null;
  }
  return null;
}

function isOrgManager(svc: Service, who: Member): boolean {
  const org = svc.world.orgBySpace(who.space);
  const role = svc.world.memberships.find(
    (m) => m.orgId === org?.id && m.agentId === who.agentId,
  )?.role;
  return role === "owner" || role === "admin";
}

/** The Work, its step and the member of a step request, or the answer that refuses it. */
function workStep(
  svc: Service,
  found: { who: Member; room: RoomRec },
  stepId: string,
): { who: Member; room: RoomRec; step: StepRec } | Reply {
  const { room } = found;
  if (room.kind.type !== "steps" || room.kind.is_template === true) {
    return engineError(400, "invalid_request", "This room is not a Work");
  }
  const step = stepsOf(room).find((s) => s.id === stepId);
  if (!step) return engineError(404, "not_found", "Step not found");
  return { ...found, step };
}

/** Streams the changed step and the Work, marking the Work complete once every step is done. */
function changed(svc: Service, room: RoomRec, step: StepRec): void {
  const steps = stepsOf(room);
  if (steps.length > 0 && steps.every((s) => DONE.has(s.status as string))) {
    room.kind.status = "complete";
  }
  svc.hub.emit(room.space, "steps_update", {
    space_id: room.space,
    room_id: room.id,
    step_id: step.id,
    step: { ...step, description: String(step.description ?? ""), status: step.status },
  });
  svc.emitWork(room);
}

export function registerSteps(router: Router, svc: Service): void {
  router.post("/v1/spaces/:space/rooms/:room/steps/:step/verify", (ctx) => {
    const room = memberAndRoom(svc, ctx);
    if ("status" in room) return room;
    const found = workStep(svc, room, ctx.params.step!);
    if ("status" in found) return found;
    const { who, step } = found;
    const action = field(ctx.body, "action");
    let next: unknown;
    if (action === "approve") next = "verified";
    else if (action && typeof action === "object" && "reject" in action) {
      const reject = (action as { reject: unknown }).reject;
      const feedback =
        reject && typeof reject === "object" ? (reject as { feedback?: unknown }).feedback : null;
      if (typeof feedback !== "string" || feedback.trim() === "") {
        return engineError(400, "invalid_request", "Feedback is required when rejecting a step");
      }
      next = { needs_revision: { feedback: feedback.trim() } };
    } else {
      return engineError(400, "invalid_request", 'action is "approve" or {"reject": {"feedback"}}');
    }
    if (reviewerOf(found.room, step) !== who.agentId) {
      return engineError(403, "forbidden", "Only the step's reviewer can verify it");
    }
    if (step.status !== "awaiting_verification") {
      return engineError(409, "conflict", "This step is not awaiting verification");
    }
    step.status = next;
    changed(svc, found.room, step);
    return json(200, { step });
  });

  router.post("/v1/spaces/:space/rooms/:room/steps/:step/skip", (ctx) => {
    const room = memberAndRoom(svc, ctx);
    if ("status" in room) return room;
    const found = workStep(svc, room, ctx.params.step!);
    if ("status" in found) return found;
    const { who, step } = found;
    if (found.room.kind.owner !== who.agentId) {
      return engineError(403, "forbidden", "Only the Work's owner can skip a step");
    }
    if (DONE.has(step.status as string)) {
      return engineError(409, "conflict", "This step is already done");
    }
    step.status = "skipped";
    changed(svc, found.room, step);
    return json(200, { step });
  });

  router.post("/v1/spaces/:space/rooms/:room/start", (ctx) => {
    const found = memberAndRoom(svc, ctx);
    if ("status" in found) return found;
    const { who, room } = found;
    if (room.kind.type !== "steps" || room.kind.is_template === true) {
      return engineError(400, "invalid_request", "This room is not a Work");
    }
    if (room.kind.owner !== who.agentId && !isOrgManager(svc, who)) {
      return engineError(403, "forbidden", "Only the Work's owner or a space admin can start it");
    }
    if (room.kind.queued !== true) {
      return engineError(409, "conflict", "This Work has already started");
    }
    room.kind.queued = false;
    room.kind.status = "active";
    const first = stepsOf(room).find((s) => s.status === "pending");
    if (first) {
      first.status = "in_progress";
      first.started_at_ms = svc.world.now();
      changed(svc, room, first);
    } else svc.emitWork(room);
    return json(200, { id: room.id });
  });
}
