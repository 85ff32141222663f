// The Work room behind the steps panel: read (silently) on mount, on every
// room or space change, after each action and after the reader joins; kept
// current by the stream's step and Work updates; and the step actions with
// their running mark and error line.

import { useCallback, useContext, useEffect, useRef, useState } from "react";
import { engineRequest } from "../core/engineClient";
import { pathSegment } from "../core/engineJson";
import { logger } from "../core/logger";
import { useRoomJoined } from "../core/roomJoined";
import { useSSEManager } from "../core/SSEManagerProvider";
import { isRoomMember } from "../conversations/roomMembers";
import { UploadRoomContext } from "../conversations/UploadRoomContext";
import {
  readWorkRoom,
  roomRecordOf,
  withStepUpdate,
  withWorkUpdate,
  type WorkRoom,
} from "./workStepsRules";
import { skipStep, verifyStep, type VerifyAction } from "./workSteps";

export const FEEDBACK_REQUIRED = "Feedback is required when rejecting a step";

export type StepAction = "approve" | "reject" | "skip";

export interface WorkSteps {
  space: string | null;
  room: WorkRoom | null;
  loading: boolean;
  error: string | null;
  /** Null until the first answer says. */
  isMember: boolean | null;
  reload: () => void;
  /** The step whose action is running, and which action. */
  running: { step: string; action: StepAction } | null;
  actionError: { step: string; message: string } | null;
  approve: (step: string) => void;
  reject: (step: string, feedback: string) => void;
  skip: (step: string) => void;
}

export function useWorkSteps(roomId: string, reader: string | null | undefined): WorkSteps {
  const { space } = useContext(UploadRoomContext);
  const sse = useSSEManager();
  const [room, setRoom] = useState<WorkRoom | null>(null);
  const [loading, setLoading] = useState(true);
  const [error, setError] = useState<string | null>(null);
  const [isMember, setIsMember] = useState<boolean | null>(null);
  const [running, setRunning] = useState<WorkSteps["running"]>(null);
  const [actionError, setActionError] = useState<WorkSteps["actionError"]>(null);

  // What the panel shows now; answers for anything else are dropped.
  const current = useRef({ roomId, space, mounted: true });
  current.current.roomId = roomId;
  current.current.space = space;
  useEffect(() => {
    const state = current.current;
    state.mounted = true;
    return () => {
      state.mounted = false;
    };
  }, []);
  const stillShows = (r: string, s: string | null) =>
    current.current.mounted && current.current.roomId === r && current.current.space === s;
  const readerRef = useRef(reader);
  readerRef.current = reader;

  const load = useCallback(async () => {
    const r = roomId;
    const s = space;
    if (!s) {
      setError("No space selected");
      setLoading(false);
      return;
    }
    setLoading(true);
    setError(null);
    try {
      const res = await engineRequest(`/v1/spaces/${pathSegment(s)}/rooms/${pathSegment(r)}`, {
        silent: true,
      });
      if (!stillShows(r, s)) return;
      if (!res.ok) {
        setError(`Error ${res.status}`);
        return;
      }
      const answer: unknown = await res.json();
      if (!stillShows(r, s)) return;
      const record = roomRecordOf(answer);
      setRoom(readWorkRoom(record));
      setIsMember(isRoomMember(answer, readerRef.current));
    } catch (e) {
      if (!stillShows(r, s)) return;
      logger.warn("steps", "Failed to load the Work:", e);
      setError(e instanceof Error ? e.message : "Failed to load this work");
    } finally {
      if (stillShows(r, s)) setLoading(false);
    }
    // stillShows reads refs only.
  }, [roomId, space]);

  useEffect(() => {
    setRoom(null);
    setIsMember(null);
    setActionError(null);
    setRunning(null);
    void load();
  }, [load]);

  useRoomJoined(roomId, () => void load());

  useEffect(() => {
    const offSteps = sse.subscribeToStepsUpdates((event) => {
      if (event.room_id !== current.current.roomId) return;
      setRoom((held) => (held ? withStepUpdate(held, event.step_id, event.step) : held));
    });
    const offWork = sse.subscribeToWorkUpdates((event) => {
      if (event.room_id !== current.current.roomId || event.status !== "active" || !event.kind)
        return;
      setRoom((held) => (held ? withWorkUpdate(held, event) : held));
    });
    return () => {
      offSteps.unsubscribe();
      offWork.unsubscribe();
    };
    // Renewed whenever the stream's subscriptions start over.
  }, [sse.subscriptionEpoch]);

  const busy = useRef(false);
  const act = useCallback(
    async (step: string, action: StepAction, call: (s: string) => Promise<void>) => {
      const r = roomId;
      const s = space;
      if (!s || busy.current) return;
      busy.current = true;
      setRunning({ step, action });
      setActionError(null);
      try {
        await call(s);
        if (stillShows(r, s)) void load();
      } catch (e) {
        if (!stillShows(r, s)) return;
        const fallback = action === "skip" ? "Failed to skip step" : "Failed to verify step";
        const message = e instanceof Error && e.message !== "" ? e.message : fallback;
        setActionError({ step, message });
      } finally {
        busy.current = false;
        if (current.current.mounted) setRunning(null);
      }
    },
    [roomId, space, load],
  );

  const verify = (step: string, action: VerifyAction, kind: StepAction) =>
    void act(step, kind, (s) => verifyStep(s, roomId, step, action));

  return {
    space,
    room,
    loading,
    error,
    isMember,
    reload: () => void load(),
    running,
    actionError,
    approve: (step) => verify(step, "approve", "approve"),
    reject: (step, feedback) => {
      const text = feedback.trim();
      if (text === "") {
        setActionError({ step, message: FEEDBACK_REQUIRED });
        return;
      }
      verify(step, { reject: { feedback: text } }, "reject");
    },
    skip: (step) => void act(step, "skip", (s) => skipStep(s, roomId, step)),
  };
}
