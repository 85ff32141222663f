import { useRef } from "react";
import { EMPTY_DASHBOARD_ROOMS, useDashboardRoomsOptional } from "../core/DashboardProvider";
import { workProgressOf, type WorkProgress } from "./workRules";

function isStepsKind(kind: unknown): boolean {
  return typeof kind === "object" && kind !== null && (kind as { type?: unknown }).type === "steps";
}

function same(a: WorkProgress | undefined, b: WorkProgress | undefined): boolean {
  if (!a || !b) return a === b;
  return (
    a.done === b.done &&
    a.total === b.total &&
    a.complete === b.complete &&
    a.needsReview === b.needsReview
  );
}

/**
 * The progress of a Work: from the room list's copy of its kind when the room
 * is there (so stream updates move it), else from `kind`. The object keeps
 * its identity until one of its values changes.
 */
export function useWorkProgress(
  roomId: string | null | undefined,
  kind: unknown,
): WorkProgress | undefined {
  const { rooms } = useDashboardRoomsOptional() ?? EMPTY_DASHBOARD_ROOMS;
  const listed = roomId ? rooms.find((r) => r.room_id === roomId) : undefined;
  const source = listed && isStepsKind(listed.kind) ? listed.kind : kind;
  const next = workProgressOf(source);
  const last = useRef<WorkProgress | undefined>(undefined);
  if (!same(last.current, next)) last.current = next;
  return last.current;
}
