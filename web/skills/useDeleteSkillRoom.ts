// Deleting a skill room from the library: the room goes, the room list is
// refreshed, and a failure carries the text the library's band shows.

import { useCallback } from "react";
import { ApiError } from "../core/apiError";
import { useAuthState } from "../core/AuthProvider";
import { useDashboardActions } from "../core/DashboardProvider";
import type { RoomListEntry } from "../core/dashboardRules";
import { withFriendlyMessage } from "../core/engineJson";
import { deleteRoom } from "../core/roomCalls";

export function useDeleteSkillRoom(): (room: RoomListEntry) => Promise<void> {
  const { space } = useAuthState();
  const { refreshRooms } = useDashboardActions();
  return useCallback(
    async (room: RoomListEntry) => {
      if (!space) return;
      try {
        await deleteRoom(space, room.room_id);
      } catch (error) {
        const friendly = withFriendlyMessage(error, "Failed to delete");
        throw friendly instanceof ApiError ? friendly : new Error("Something went wrong");
      }
      await refreshRooms();
    },
    [space, refreshRooms],
  );
}
