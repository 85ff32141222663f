// The address an attachment's image loads from: the local copy when the
// member sent it, else the signed address; a failed load fetches a fresh
// address once before the image counts as failed.

import { useCallback, useContext, useEffect, useRef, useState } from "react";
import { getBlobUrl, getUploadUrl } from "../core/uploads";
import { UploadRoomContext } from "./UploadRoomContext";

export interface UploadImageSrc {
  src: string | undefined;
  failed: boolean;
  onError: () => void;
  onLoad: () => void;
}

export function useUploadImageSrc(uploadId: string): UploadImageSrc {
  const { space, room } = useContext(UploadRoomContext);
  const [src, setSrc] = useState<string | undefined>(() => getBlobUrl(uploadId));
  const [failed, setFailed] = useState(false);
  const retried = useRef(false);
  const generation = useRef(0);

  useEffect(() => {
    const run = ++generation.current;
    retried.current = false;
    setFailed(false);
    const local = getBlobUrl(uploadId);
    if (local) {
      setSrc(local);
      return;
    }
    setSrc(undefined);
    if (!space || !room) {
      setFailed(true);
      return;
    }
    getUploadUrl(space, room, uploadId).then(
      (url) => run === generation.current && setSrc(url),
      () => run === generation.current && setFailed(true),
    );
  }, [space, room, uploadId]);

  const onError = useCallback(() => {
    if (retried.current || !space || !room) {
      setFailed(true);
      return;
    }
    retried.current = true;
    const run = generation.current;
    getUploadUrl(space, room, uploadId, { force: true }).then(
      (url) => run === generation.current && setSrc(url),
      () => run === generation.current && setFailed(true),
    );
  }, [space, room, uploadId]);

  const onLoad = useCallback(() => {
    retried.current = false;
  }, []);

  return { src, failed, onError, onLoad };
}
