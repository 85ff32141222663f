// The invitation list of one room and its batch request.

import { useCallback, useEffect, useRef, useState } from "react";
import { readJsonCopy } from "../core/apiError";
import { useAuthState } from "../core/AuthProvider";
import { engineRequest } from "../core/engineClient";
import { jsonInit, pathSegment as seg } from "../core/engineJson";
import { logger } from "../core/logger";
import { invalidateRoomDetails } from "../core/ttlCache";
import { inviteErrorText, type Invite } from "./inviteRules";

export interface UseRoomInviteOptions {
  roomId: string | null;
  onSuccess?: (invites: Invite[]) => void;
  onError?: (error: Error) => void;
}

export function useRoomInvite({ roomId, onSuccess, onError }: UseRoomInviteOptions) {
  const { token, space } = useAuthState();
  const [invites, setInvites] = useState<Invite[]>([]);
  const [inviting, setInviting] = useState(false);
  const [showInviteModal, setShowInviteModal] = useState(false);
  const current = useRef({ roomId, space });
  current.current = { roomId, space };

  useEffect(() => {
    setInvites([]);
    setShowInviteModal(false);
  }, [roomId, space]);

  const addInvite = useCallback((agentId: string) => {
    setInvites((now) =>
      now.some((i) => i.agent_id === agentId)
        ? now
        : [...now, { agent_id: agentId, role: "member" }],
    );
  }, []);
  const removeInvite = useCallback((agentId: string) => {
    setInvites((now) => now.filter((i) => i.agent_id !== agentId));
  }, []);
  const setInviteRole = useCallback((agentId: string, role: string) => {
    setInvites((now) => now.map((i) => (i.agent_id === agentId ? { ...i, role } : i)));
  }, []);
  const hasInvite = useCallback(
    (agentId: string) => invites.some((i) => i.agent_id === agentId),
    [invites],
  );
  const resetInvite = useCallback(() => {
    setInvites([]);
    setShowInviteModal(false);
  }, []);

  const handleInvite = useCallback(async () => {
    if (!token || !space || !roomId || invites.length === 0) return;
    const sent = invites;
    setInviting(true);
    try {
      const res = await engineRequest(
        `/v1/spaces/${seg(space)}/rooms/${seg(roomId)}/invite/batch`,
        jsonInit("POST", { invites: sent }),
      );
      invalidateRoomDetails(roomId);
      if (!res.ok) throw new Error(inviteErrorText(await readJsonCopy(res)));
      if (current.current.roomId !== roomId || current.current.space !== space) return;
      setInvites([]);
      setShowInviteModal(false);
      onSuccess?.(sent);
    } catch (error) {
      invalidateRoomDetails(roomId);
      logger.warn("use-invite", "Failed to invite:", error);
      if (current.current.roomId === roomId && current.current.space === space)
        onError?.(error instanceof Error ? error : new Error("Failed to invite members"));
    } finally {
      setInviting(false);
    }
  }, [token, space, roomId, invites, onSuccess, onError]);

  return {
    invites,
    setInvites,
    inviting,
    showInviteModal,
    setShowInviteModal,
    handleInvite,
    resetInvite,
    addInvite,
    removeInvite,
    setInviteRole,
    hasInvite,
  };
}
