// The space's document index, shared by every screen that shows it: one
// request in flight per space, the cached index kept only while someone
// listens, and answers older than the newest request (or for a space that
// nobody watches any more) dropped.

import { useCallback, useEffect, useState } from "react";
import { useAuthState } from "../core/AuthProvider";
import { logger } from "../core/logger";
import { listDocuments, type DocIndex } from "./documentsApi";

const TAG = "documents";

interface SpaceState {
  index: DocIndex | null;
  listeners: Set<() => void>;
  inFlight: { generation: number; promise: Promise<DocIndex> } | null;
  newest: number;
}

// One generation counter for every space.
let generation = 0;
const spaces = new Map<string, SpaceState>();

function stateOf(space: string): SpaceState {
  let state = spaces.get(space);
  if (!state) {
    state = { index: null, listeners: new Set(), inFlight: null, newest: 0 };
    spaces.set(space, state);
  }
  return state;
}

function fetchIndex(space: string): Promise<DocIndex> {
  const state = stateOf(space);
  const mine = ++generation;
  state.newest = mine;
  const promise = listDocuments(space).then((index) => {
    const now = spaces.get(space);
    if (now && now.listeners.size > 0 && now.newest === mine) {
      now.index = index;
      for (const listener of [...now.listeners]) listener();
    }
    return index;
  });
  const entry = { generation: mine, promise };
  state.inFlight = entry;
  const settle = () => {
    const now = spaces.get(space);
    if (now?.inFlight === entry) now.inFlight = null;
  };
  promise.then(settle, settle);
  return promise;
}

export const DocumentIndexStore = {
  /** Adds a listener; the last one to leave drops the space's cache. */
  subscribe(space: string, listener: () => void): () => void {
    stateOf(space).listeners.add(listener);
    return () => {
      const state = spaces.get(space);
      if (!state) return;
      state.listeners.delete(listener);
      if (state.listeners.size === 0) spaces.delete(space);
    };
  },
  getSnapshot(space: string): DocIndex | null {
    return spaces.get(space)?.index ?? null;
  },
  /** The in-flight request when it is the newest, else a new one. */
  ensure(space: string): Promise<DocIndex> {
    const state = stateOf(space);
    if (state.inFlight && state.inFlight.generation === state.newest) return state.inFlight.promise;
    return fetchIndex(space);
  },
  fetch: fetchIndex,
};

/** Always a new request; screens call it after each change they make. */
export function reloadDocumentIndex(space: string): Promise<DocIndex> {
  return fetchIndex(space);
}

export interface DocumentIndexView {
  index: DocIndex | null;
  error: boolean;
  reload: () => Promise<DocIndex>;
}

export function useDocumentIndex(): DocumentIndexView {
  const { space } = useAuthState();
  const [index, setIndex] = useState<DocIndex | null>(() =>
    space ? DocumentIndexStore.getSnapshot(space) : null,
  );
  const [error, setError] = useState(false);

  useEffect(() => {
    if (!space) {
      setIndex(null);
      return;
    }
    let current = true;
    setIndex(DocumentIndexStore.getSnapshot(space));
    const unsubscribe = DocumentIndexStore.subscribe(space, () => {
      if (current) setIndex(DocumentIndexStore.getSnapshot(space));
    });
    DocumentIndexStore.ensure(space).then(
      () => current && setError(false),
      (failure: unknown) => {
        if (!current) return;
        logger.warn(TAG, "Failed to list documents:", failure);
        setError(true);
      },
    );
    return () => {
      current = false;
      unsubscribe();
    };
  }, [space]);

  const reload = useCallback(
    () => (space ? reloadDocumentIndex(space) : Promise.reject(new Error("No space"))),
    [space],
  );
  return { index, error, reload };
}
