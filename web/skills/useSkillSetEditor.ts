// One skill set with its revisions and attached agents: loading, the
// revision-checked save, attaching, detaching and deletion. Answers for a
// space or set the page no longer shows are dropped.

import { useCallback, useEffect, useRef, useState } from "react";
import { logger } from "../core/logger";
import {
  attachSkillSet,
  deleteSkillSet,
  detachSkillSet,
  getSkillSet,
  listSkillSetAgents,
  listSkillSetRevisions,
  saveSkillSet,
  type RevisionConflict,
} from "./skillSetApi";
import type { SkillSet, SkillSetAgent, SkillSetDraft, SkillSetRevision } from "./skillSetRules";

const TAG = "skill-set";

export interface SkillSetEditorOptions {
  space: string | null;
  setId: string | null;
  onMandateChanged: (agentId: string) => void;
}

const messageOr = (error: unknown, text: string): string => {
  const message = error instanceof Error ? error.message : "";
  return message !== "" && !/^Error \d+$/.test(message) ? message : text;
};

export function useSkillSetEditor({ space, setId, onMandateChanged }: SkillSetEditorOptions) {
  const [set, setSet] = useState<SkillSet | null>(null);
  const [revisions, setRevisions] = useState<SkillSetRevision[]>([]);
  const [agents, setAgents] = useState<SkillSetAgent[]>([]);
  const [loading, setLoading] = useState(true);
  const [saving, setSaving] = useState(false);
  const [busyAgent, setBusyAgent] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [conflict, setConflict] = useState<RevisionConflict | null>(null);
  const current = useRef({ space, setId });
  current.current = { space, setId };
  const changed = useRef(onMandateChanged);
  changed.current = onMandateChanged;
  const isCurrent = (s: string, id: string) =>
    current.current.space === s && current.current.setId === id;

  const loadLists = useCallback(async (s: string, id: string) => {
    await Promise.all([
      listSkillSetRevisions(s, id, { silent: true }).then(
        (list) => isCurrent(s, id) && setRevisions(list),
        (e) => logger.warn(TAG, "Failed to load revisions:", e),
      ),
      listSkillSetAgents(s, id, { silent: true }).then(
        (list) => isCurrent(s, id) && setAgents(list),
        (e) => logger.warn(TAG, "Failed to load attached agents:", e),
      ),
    ]);
  }, []);

  const reload = useCallback(
    async ({ quiet = false }: { quiet?: boolean } = {}) => {
      if (!space || !setId) {
        setLoading(false);
        return;
      }
      const [s, id] = [space, setId];
      if (!quiet) setLoading(true);
      setError(null);
      setConflict(null);
      try {
        const loaded = await getSkillSet(s, id);
        if (!isCurrent(s, id)) return;
        setSet(loaded);
        await loadLists(s, id);
      } catch (e) {
        if (isCurrent(s, id)) setError(messageOr(e, "Failed to load skill set"));
      } finally {
        if (isCurrent(s, id)) setLoading(false);
      }
    },
    [space, setId, loadLists],
  );

  useEffect(() => {
    setSet(null);
    setRevisions([]);
    setAgents([]);
    void reload();
  }, [reload]);

  const save = async (draft: SkillSetDraft): Promise<SkillSet | undefined> => {
    if (!space || !setId || !set) return undefined;
    const [s, id] = [space, setId];
    setSaving(true);
    setError(null);
    setConflict(null);
    try {
      const result = await saveSkillSet(s, id, set.revision, draft);
      if (!isCurrent(s, id)) return undefined;
      if (!result.ok) {
        setConflict(result.conflict);
        setError(result.message);
        return undefined;
      }
      setSet(result.set);
      await loadLists(s, id);
      for (const agent of agents) changed.current(agent.agent_id);
      return result.set;
    } catch (e) {
      if (isCurrent(s, id)) setError(messageOr(e, "Failed to save skill set"));
      return undefined;
    } finally {
      setSaving(false);
    }
  };

  /** One attach or detach at a time: the agent is busy while it runs. */
  const agentChange = async (
    agent: string,
    failure: string,
    work: (s: string, id: string) => Promise<void>,
  ): Promise<boolean> => {
    if (!space || !setId || busyAgent !== null) return false;
    const [s, id] = [space, setId];
    setBusyAgent(agent);
    setError(null);
    try {
      await work(s, id);
      changed.current(agent);
      return true;
    } catch (e) {
      if (isCurrent(s, id)) setError(messageOr(e, failure));
      return false;
    } finally {
      setBusyAgent(null);
    }
  };

  const attach = (agent: string) =>
    agentChange(agent, "Failed to attach skill set", async (s, id) => {
      await attachSkillSet(s, id, agent);
      await loadLists(s, id);
    });

  const detach = (agent: string) =>
    agentChange(agent, "Failed to detach skill set", async (s, id) => {
      await detachSkillSet(s, id, agent);
      if (isCurrent(s, id)) setAgents((list) => list.filter((a) => a.agent_id !== agent));
    });

  const remove = async (): Promise<boolean> => {
    if (!space || !setId) return false;
    try {
      await deleteSkillSet(space, setId);
      for (const agent of agents) changed.current(agent.agent_id);
      return true;
    } catch (e) {
      if (isCurrent(space, setId)) setError(messageOr(e, "Failed to delete skill set"));
      return false;
    }
  };

  return {
    set,
    revisions,
    agents,
    loading,
    saving,
    busyAgent,
    error,
    setError,
    conflict,
    reload,
    save,
    attach,
    detach,
    remove,
  };
}
