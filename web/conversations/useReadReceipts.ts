// How far the other members have read a room: loaded when the room changes
// and on every new stream connection, raised by offset events, never lowered.

import { useEffect, useState } from "react";
import { ApiError } from "../core/apiError";
import { logger } from "../core/logger";
import { getReadOffsets } from "../core/roomMessages";
import { useSSEManager } from "../core/SSEManagerProvider";
import { EngineClient } from "../core/engineClient";
import { offsetsMap, readThroughOf } from "./messagePartsRules";

type Receipts = { room: string; offsets: Map<string, number> | null };

/**
 * The largest read index of members other than `me` (null when there is
 * none or the load failed, undefined before the first answer).
 */
export function useReadReceipts(room: string | null, me: string | null): number | null | undefined {
  const sse = useSSEManager();
  const connectedAt = sse.status === "connected" ? sse.getConnectedAt() : null;
  const [receipts, setReceipts] = useState<Receipts | null>(null);

  useEffect(() => {
    const space = EngineClient.getSession().space;
    if (!room || !space) return;
    let current = true;
    getReadOffsets(space, room, { silent: true }).then(
      ({ offsets }) => {
        if (!current) return;
        const loaded = offsetsMap(offsets);
        setReceipts((old) => {
          if (old?.room === room && old.offsets) {
            for (const [agent, index] of old.offsets)
              loaded.set(agent, Math.max(index, loaded.get(agent) ?? index));
          }
          return { room, offsets: loaded };
        });
      },
      (error: unknown) => {
        if (!current) return;
        if (!(error instanceof ApiError && error.status === 404))
          logger.warn("receipts", "Failed to load offsets:", error);
        setReceipts({ room, offsets: null });
      },
    );
    return () => {
      current = false;
    };
  }, [room, connectedAt]);

  useEffect(() => {
    if (!room) return;
    const subscription = sse.subscribeToRoom(room, {
      onOffsetUpdate: (event) => {
        setReceipts((old) => {
          if (old?.room !== room || !old.offsets) return old;
          const before = old.offsets.get(event.agent_id);
          if (before !== undefined && before >= event.index) return old;
          const next = new Map(old.offsets);
          next.set(event.agent_id, event.index);
          return { room, offsets: next };
        });
      },
    });
    return () => subscription.unsubscribe();
  }, [room, sse.subscriptionEpoch, sse.subscribeToRoom]);

  if (!room || receipts?.room !== room) return undefined;
  return receipts.offsets ? readThroughOf(receipts.offsets, me) : null;
}
