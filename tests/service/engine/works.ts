// Works: making a new Work from a template.

import { engineError, json, type Router } from "../http";
import type { Service } from "../service";
import { randomToken } from "../world";
import { memberAndRoom } from "./rooms";

export function registerWorks(router: Router, svc: Service): void {
  router.post("/v1/spaces/:space/rooms/:room/promote", (ctx) => {
    const found = memberAndRoom(svc, ctx);
    if ("status" in found) return found;
    const { who, room } = found;
    if (room.kind.type !== "steps" || room.kind.is_template !== true) {
      return engineError(400, "invalid_request", "Only a Work template can be used");
    }
    const steps = Array.isArray(room.kind.steps) ? room.kind.steps : [];
    const work = svc.world.addRoom({
      id: randomToken("work-"),
      space: who.space,
      name: room.name,
      kind: {
        ...room.kind,
        is_template: false,
        queued: false,
        status: "active",
        owner: who.agentId,
        steps: steps.map((s: Record<string, unknown>) => ({
          ...s,
          status: "pending",
          started_at_ms: null,
          evidence: null,
        })),
      },
      members: [{ agent_id: who.agentId, role: "owner" }],
    });
    svc.emitWork(work);
    return json(200, { id: work.id });
  });
}
