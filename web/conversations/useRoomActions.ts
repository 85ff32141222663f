// What a member does to a room from its details: edit, task status and
// assignee (shown at once, restored when refused), member roles and
// removal, archive (closing first), delete, and the dialogs' open flags with
// the one busy flag they share.

import { useCallback, useEffect, useRef, useState } from "react";
import { logger } from "../core/logger";
import {
  archiveRoom,
  closeRoom,
  deleteRoom,
  patchRoom,
  removeMember,
  setMemberRole,
} from "../core/roomCalls";
import type { RoomMember } from "./roomMembers";

const TAG = "room";

export type RoomKind = Record<string, unknown>;

export interface RoomActionsOptions {
  space: string | null | undefined;
  room: string;
  token: string | null | undefined;
  status: unknown;
  kind: RoomKind | null;
  /** Changes the shown details' kind (and name) in place. */
  patchShown: (change: { name?: string; kind?: RoomKind }) => void;
  members: readonly RoomMember[];
  setMembers: (update: (list: RoomMember[]) => RoomMember[]) => void;
  /** Shows a failure in the header's notice line. */
  showNotice: (text: string) => void;
  refreshRooms: () => unknown;
  leaveToDashboard: () => void;
}

export interface KickTarget {
  agentId: string;
  name: string;
}

export function useRoomActions(o: RoomActionsOptions) {
  const latest = useRef(o);
  latest.current = o;
  const { room } = o;
  const current = () => latest.current.room === room;

  const [busy, setBusy] = useState(false);
  const [editOpen, setEditOpen] = useState(false);
  const [archiveOpen, setArchiveOpen] = useState(false);
  const [archiveError, setArchiveError] = useState<string | null>(null);
  const [deleteOpen, setDeleteOpen] = useState(false);
  const [kick, setKick] = useState<KickTarget | null>(null);

  useEffect(() => {
    setEditOpen(false);
    setArchiveOpen(false);
    setArchiveError(null);
    setDeleteOpen(false);
    setKick(null);
    setBusy(false);
  }, [room]);

  const saveEdit = useCallback(
    async (name: string, description: string) => {
      const { space } = latest.current;
      if (!space || name.trim() === "") return;
      setBusy(true);
      try {
        const fields: Record<string, unknown> = { name: name.trim() };
        if (description.trim() !== "") fields.description = description.trim();
        await patchRoom(space, room, fields);
        if (!current()) return;
        const kind = { ...(latest.current.kind ?? {}) };
        if (fields.description !== undefined) kind.description = fields.description;
        latest.current.patchShown({ name: name.trim(), kind });
        setEditOpen(false);
        void latest.current.refreshRooms();
      } catch (error) {
        // The engine client has shown its toast; the dialog stays open.
        logger.warn(TAG, "Failed to edit room:", error);
      } finally {
        if (current()) setBusy(false);
      }
    },
    [room],
  );

  /** Changes one field of the kind at once and restores it when the engine refuses. */
  const patchKind = useCallback(
    async (key: string, value: unknown, body: Record<string, unknown>, extra?: () => void) => {
      const { space, kind } = latest.current;
      if (!space) return;
      const before = kind?.[key];
      latest.current.patchShown({ kind: { ...(kind ?? {}), [key]: value } });
      extra?.();
      try {
        await patchRoom(space, room, body);
      } catch (error) {
        logger.warn(TAG, `Failed to update ${key}:`, error);
        if (!current()) return;
        latest.current.patchShown({ kind: { ...(latest.current.kind ?? {}), [key]: before } });
      }
    },
    [room],
  );

  const updateTaskStatus = useCallback(
    (status: string) => patchKind("task_status", status, { task_status: status }),
    [patchKind],
  );
  const changeAssignee = useCallback(
    (agentId: string) =>
      patchKind("owner", agentId, { assignee: agentId }, () =>
        latest.current.setMembers((list) =>
          list.some((m) => m.agent_id === agentId)
            ? list
            : [...list, { agent_id: agentId, role: "member" }],
        ),
      ),
    [patchKind],
  );

  const changeRole = useCallback(
    async (agentId: string, role: string) => {
      const { space, token, members } = latest.current;
      if (!token || !space) {
        latest.current.showNotice("Unable to change role - not authenticated");
        return;
      }
      const before = members.find((m) => m.agent_id === agentId);
      if (!before || before.role === role) return;
      const setRole = (r: string) =>
        latest.current.setMembers((list) =>
          list.map((m) => (m.agent_id === agentId ? { ...m, role: r } : m)),
        );
      setRole(role);
      try {
        await setMemberRole(space, room, agentId, role, { silent: true });
      } catch (error) {
        logger.warn(TAG, "Failed to change role:", error);
        if (!current()) return;
        setRole(before.role);
        latest.current.showNotice("Failed to change role");
      }
    },
    [room],
  );

  const askKick = useCallback((target: KickTarget) => {
    if (!latest.current.token) {
      latest.current.showNotice("Unable to remove member - not authenticated");
      return;
    }
    setKick(target);
  }, []);

  const confirmKick = useCallback(async () => {
    const { space, token } = latest.current;
    const target = kick;
    if (!target || !space || !token) return;
    setBusy(true);
    try {
      await removeMember(space, room, target.agentId, { silent: true });
      if (!current()) return;
      latest.current.setMembers((list) => list.filter((m) => m.agent_id !== target.agentId));
    } catch (error) {
      logger.warn(TAG, "Failed to remove member:", error);
      if (current()) latest.current.showNotice("Failed to remove member");
    } finally {
      if (current()) {
        setBusy(false);
        setKick(null);
      }
    }
  }, [room, kick]);

  const confirmArchive = useCallback(async () => {
    const { space, status } = latest.current;
    if (!space) return;
    setBusy(true);
    setArchiveError(null);
    try {
      if (status !== "closed") await closeRoom(space, room, { silent: true });
      await archiveRoom(space, room, { silent: true });
      if (!current()) return;
      setArchiveOpen(false);
      latest.current.leaveToDashboard();
      void latest.current.refreshRooms();
    } catch (error) {
      logger.warn(TAG, "Failed to archive room:", error);
      if (!current()) return;
      const message = error instanceof Error ? error.message : "";
      setArchiveError(message && !/^Error \d+$/.test(message) ? message : "Failed to archive");
    } finally {
      if (current()) setBusy(false);
    }
  }, [room]);

  const confirmDelete = useCallback(async () => {
    const { space } = latest.current;
    if (!space) return;
    setBusy(true);
    try {
      await deleteRoom(space, room);
      if (!current()) return;
      setDeleteOpen(false);
      latest.current.leaveToDashboard();
      void latest.current.refreshRooms();
    } catch (error) {
      logger.warn(TAG, "Failed to delete room:", error);
    } finally {
      if (current()) setBusy(false);
    }
  }, [room]);

  return {
    updateTaskStatus,
    changeAssignee,
    changeRole,
    dialogs: {
      busy,
      edit: {
        open: editOpen,
        show: () => setEditOpen(true),
        hide: () => setEditOpen(false),
        save: saveEdit,
      },
      archive: {
        open: archiveOpen,
        error: archiveError,
        show: () => {
          setArchiveError(null);
          setArchiveOpen(true);
        },
        hide: () => setArchiveOpen(false),
        confirm: confirmArchive,
      },
      remove: {
        open: deleteOpen,
        show: () => setDeleteOpen(true),
        hide: () => setDeleteOpen(false),
        confirm: confirmDelete,
      },
      kick: { target: kick, ask: askKick, hide: () => setKick(null), confirm: confirmKick },
    },
  };
}

export type RoomActions = ReturnType<typeof useRoomActions>;
