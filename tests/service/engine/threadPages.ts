// The page size of a room's thread list: 50 unless a test asks for smaller
// pages (POST /__control/threads/page-size {size}), to page through a room's
// threads. Kept per world, so a reset brings the default back.

import { field, json, type Router } from "../http";
import type { Service } from "../service";
import type { World } from "../world";

export const DEFAULT_THREAD_PAGE = 50;

const pageSizes = new WeakMap<World, number>();

export function threadPageSize(svc: Service): number {
  return pageSizes.get(svc.world) ?? DEFAULT_THREAD_PAGE;
}

export function registerThreadPagesControl(router: Router, svc: Service): void {
  router.post("/__control/threads/page-size", (ctx) => {
    const size = field(ctx.body, "size");
    if (typeof size !== "number" || !Number.isInteger(size) || size < 1)
      return json(400, { error: "size must be a positive whole number" });
    pageSizes.set(svc.world, size);
    return json(200, { size });
  });
}
