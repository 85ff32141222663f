// The token actions of an agent: regenerate (shown once afterwards), revoke
// after the browser's confirmation, and delete after the id is typed. The
// caller owns the error text and the busy flag.

import { useCallback, useState } from "react";
import { getSessionToken } from "../core/appFetch";
import { EMPTY_DASHBOARD_ACTIONS, useDashboardActionsOptional } from "../core/DashboardProvider";
import { logger } from "../core/logger";
import * as api from "./agentTokenApi";

export const SESSION_EXPIRED_TEXT = "Session expired. Please log in again.";

export interface TokenTarget {
  agent_id: string;
  name: string;
}

export interface RegeneratedToken extends TokenTarget {
  token: string;
}

export interface AgentTokenActions {
  regeneratedToken: RegeneratedToken | null;
  dismissRegeneratedToken: () => void;
  regenerateTarget: TokenTarget | null;
  requestRegenerate: (target: TokenTarget) => void;
  cancelRegenerate: () => void;
  handleRegenerate: () => Promise<void>;
  handleRevoke: (agentId: string) => Promise<void>;
  deleteTarget: TokenTarget | null;
  requestDelete: (target: TokenTarget) => void;
  cancelDelete: () => void;
  deleteConfirm: string;
  setDeleteConfirm: (text: string) => void;
  handleDelete: () => Promise<void>;
}

export interface AgentTokenActionsOptions {
  setError: (error: string | null) => void;
  setBusy: (busy: boolean) => void;
}

export function useAgentTokenActions({
  setError,
  setBusy,
}: AgentTokenActionsOptions): AgentTokenActions {
  const { refreshAgents } = useDashboardActionsOptional() ?? EMPTY_DASHBOARD_ACTIONS;
  const [regeneratedToken, setRegeneratedToken] = useState<RegeneratedToken | null>(null);
  const [regenerateTarget, setRegenerateTarget] = useState<TokenTarget | null>(null);
  const [deleteTarget, setDeleteTarget] = useState<TokenTarget | null>(null);
  const [deleteConfirm, setDeleteConfirm] = useState("");

  const refresh = useCallback(async () => {
    await refreshAgents().catch(() => {});
  }, [refreshAgents]);

  const handleRegenerate = useCallback(async () => {
    const target = regenerateTarget;
    if (!target || !getSessionToken()) return;
    setError(null);
    setBusy(true);
    try {
      const answer = await api.regenerateToken(target.agent_id);
      if (!answer.ok) {
        setError(answer.error ?? "Failed to regenerate token");
        return;
      }
      setRegeneratedToken({ ...target, token: answer.value });
      setRegenerateTarget(null);
      await refresh();
    } catch (err) {
      logger.warn("agent-tokens", "regenerate failed", String(err));
      setError("Something went wrong");
    } finally {
      setBusy(false);
    }
  }, [regenerateTarget, refresh, setBusy, setError]);

  const handleRevoke = useCallback(
    async (agentId: string) => {
      if (!window.confirm(`Revoke ${agentId}? Its token stops working immediately.`)) return;
      if (!getSessionToken()) {
        setError(SESSION_EXPIRED_TEXT);
        return;
      }
      setError(null);
      try {
        const answer = await api.revokeAgent(agentId);
        if (!answer.ok) {
          setError(answer.error ?? "Failed to revoke agent");
          return;
        }
        await refresh();
      } catch (err) {
        logger.warn("agent-tokens", "revoke failed", String(err));
        setError("Something went wrong");
      }
    },
    [refresh, setError],
  );

  const handleDelete = useCallback(async () => {
    const target = deleteTarget;
    if (!target || deleteConfirm !== target.agent_id) return;
    if (!getSessionToken()) {
      setError(SESSION_EXPIRED_TEXT);
      return;
    }
    setError(null);
    setBusy(true);
    try {
      const answer = await api.deleteAgent(target.agent_id);
      if (!answer.ok) {
        setError(answer.error ?? "Failed to delete agent");
        return;
      }
      setDeleteTarget(null);
      setDeleteConfirm("");
      await refresh();
    } catch (err) {
      logger.warn("agent-tokens", "delete failed", String(err));
      setError("Failed to delete agent");
    } finally {
      setBusy(false);
    }
  }, [deleteConfirm, deleteTarget, refresh, setBusy, setError]);

  return {
    regeneratedToken,
    dismissRegeneratedToken: () => setRegeneratedToken(null),
    regenerateTarget,
    requestRegenerate: setRegenerateTarget,
    cancelRegenerate: () => setRegenerateTarget(null),
    handleRegenerate,
    handleRevoke,
    deleteTarget,
    requestDelete: setDeleteTarget,
    cancelDelete: () => {
      setDeleteTarget(null);
      setDeleteConfirm("");
    },
    deleteConfirm,
    setDeleteConfirm,
    handleDelete,
  };
}
