// Mounted once in the signed-in layout, inside the stream and dashboard
// providers: runs the threads store's loader for the space, feeds it the
// room list and the stream's entries, and renders nothing.

import { useEffect, useRef } from "react";
import { useAuthState } from "./AuthProvider";
import { useDashboardRooms } from "./DashboardProvider";
import { useSSEManager } from "./SSEManagerProvider";
import { SpaceThreadsLoader } from "./spaceThreadsLoader";

export function ThreadsLoader() {
  const { space } = useAuthState();
  const { rooms } = useDashboardRooms();
  const sse = useSSEManager();
  const loaderRef = useRef<SpaceThreadsLoader | null>(null);
  const roomsRef = useRef(rooms);
  roomsRef.current = rooms;

  useEffect(() => {
    if (space === null) return;
    const loader = new SpaceThreadsLoader(space);
    loaderRef.current = loader;
    loader.start(roomsRef.current);
    return () => {
      loader.stop();
      if (loaderRef.current === loader) loaderRef.current = null;
    };
  }, [space]);

  useEffect(() => {
    loaderRef.current?.setRooms(rooms);
  }, [rooms]);

  // Renewed when the stream provider remounts, like every stream subscription.
  const epoch = sse.subscriptionEpoch;
  const subscribeToAllEntries = sse.subscribeToAllEntries;
  useEffect(() => {
    const subscription = subscribeToAllEntries((event) => loaderRef.current?.onEntry(event));
    return () => subscription.unsubscribe();
  }, [subscribeToAllEntries, epoch]);

  return null;
}
