// The documents linked to a room, for the room details' "Docs" section.

import { useCallback, useEffect, useRef, useState } from "react";
import { useAuthState } from "../core/AuthProvider";
import { logger } from "../core/logger";
import { listLinkedDocs, type LinkedDoc } from "./documentsApi";

export interface LinkedDocsView {
  docs: LinkedDoc[];
  /** A first answer or failure came. */
  loaded: boolean;
  /** The last load failed. */
  unavailable: boolean;
  reload: () => void;
}

export function useLinkedDocs(room: string | null | undefined): LinkedDocsView {
  const { space } = useAuthState();
  const [docs, setDocs] = useState<LinkedDoc[]>([]);
  const [loaded, setLoaded] = useState(false);
  const [unavailable, setUnavailable] = useState(false);
  const run = useRef(0);

  const load = useCallback(() => {
    const mine = ++run.current;
    if (!space || !room) return;
    listLinkedDocs(space, room).then(
      (list) => {
        if (mine !== run.current) return;
        setDocs(list);
        setUnavailable(false);
        setLoaded(true);
      },
      (failure: unknown) => {
        if (mine !== run.current) return;
        logger.warn("documents", "Failed to list linked documents:", failure);
        setDocs([]);
        setUnavailable(true);
        setLoaded(true);
      },
    );
  }, [space, room]);

  useEffect(() => {
    setDocs([]);
    setLoaded(false);
    setUnavailable(false);
    load();
    return () => {
      run.current++;
    };
  }, [load]);

  return { docs, loaded, unavailable, reload: load };
}
