// The state of one open document: its content and newest version, the
// version the edit started from, the editor's snapshot and dirty flag, the
// save with its refusals and conflicts, versions saved by others arriving
// on the stream, viewing and restoring an older version, and the room's
// details that decide what the member may do. Every step checks that the
// space and document it started for are still the open ones.

import type { Editor } from "@tiptap/core";
import { useCallback, useEffect, useRef, useState } from "react";
import { useAuthState } from "../core/AuthProvider";
import { useDashboardActions, useDashboardAgents } from "../core/DashboardProvider";
import { logger } from "../core/logger";
import { getRoomCached } from "../core/roomCalls";
import { useRoomJoined } from "../core/roomJoined";
import { listMessages } from "../core/roomMessages";
import { subscribeToRoom } from "../core/spaceStream";
import { docVersionNumber } from "../conversations/implicitTarget";
import { isRoomMember, readRoomMembers } from "../conversations/roomMembers";
import { useOffsetCommit } from "../conversations/useOffsetCommit";
import { useOrgRole } from "../dashboard/useOrgRole";
import { useTabActive } from "../dashboard/useAppNavigate";
import {
  DocConflictError,
  getDoc,
  getDocVersion,
  InvalidUploadRefError,
  saveDocContent,
  updateDocRoom,
  type DocContent,
  type DocVersion,
} from "./docContentApi";
import { reloadDocumentIndex } from "./documentIndexStore";
import { getDocument, type DocBacklink, type DocStatus } from "./documentsApi";
import {
  docEditorKey,
  docRights,
  liveVersionAction,
  saveRefusal,
  type DocRights,
  type DocUploadState,
} from "./docPageRules";

const TAG = "doc";
const NEWEST = Number.MAX_SAFE_INTEGER;

export interface DocRoomInfo {
  loaded: boolean;
  /** The read failed: rights stay off until "Try again" succeeds. */
  failed: boolean;
  roomRole: string | null;
  member: boolean;
  status: string | null;
  isPublic: boolean | null;
}

const NO_INFO: DocRoomInfo = {
  loaded: false,
  failed: false,
  roomRole: null,
  member: false,
  status: null,
  isPublic: null,
};

export interface ViewedVersion {
  version: DocVersion;
  content: string;
}

const messageOf = (error: unknown): string =>
  error instanceof Error && error.message ? error.message : "";

function readRoomInfo(answer: unknown, me: string | null): DocRoomInfo {
  const top = answer && typeof answer === "object" ? (answer as Record<string, unknown>) : {};
  const meta =
    top.meta && typeof top.meta === "object" ? (top.meta as Record<string, unknown>) : {};
  const status = meta.status ?? top.status;
  const isPublic = typeof meta.is_public === "boolean" ? meta.is_public : top.is_public;
  return {
    loaded: true,
    failed: false,
    roomRole: readRoomMembers(answer).find((m) => m.agent_id === me)?.role ?? null,
    member: isRoomMember(answer, me),
    status: typeof status === "string" ? status : null,
    isPublic: typeof isPublic === "boolean" ? isPublic : null,
  };
}

function uploadStateOf(editor: Editor): DocUploadState {
  const storage = editor.storage.image as { uploadState?: () => DocUploadState } | undefined;
  return storage?.uploadState?.() ?? "idle";
}

export interface DocPage {
  doc: DocContent | null;
  loadError: string | null;
  base: number | null;
  dirty: boolean;
  saving: boolean;
  saveMessage: string | null;
  conflict: { currentVersion: number | undefined } | null;
  notice: { author: string; number: number } | null;
  viewed: ViewedVersion | null;
  viewError: string | null;
  restoreMessage: string | null;
  editorKey: string;
  historyReload: number;
  statusBusy: boolean;
  info: DocRoomInfo;
  rights: DocRights;
  backlinks: DocBacklink[];
  me: string | null;
  reload: () => void;
  retryRoomRead: () => void;
  onEditorReady: (editor: Editor) => void;
  onEditorChange: (editor: Editor) => void;
  save: (base?: number) => Promise<void>;
  saveMineAnyway: () => Promise<void>;
  viewVersion: (index: number | null) => Promise<void>;
  restore: () => Promise<void>;
  setStatus: (status: DocStatus) => Promise<void>;
  rename: (name: string) => Promise<void>;
  /** Takes the editor's Markdown as saved, so that nothing asks before leaving. */
  settle: () => void;
}

export function useDocPage(docId: string, options: { discussionOpen: boolean }): DocPage {
  const { space } = useAuthState();
  const { currentAgentId: me, agents } = useDashboardAgents();
  const actions = useDashboardActions();
  const orgRole = useOrgRole();
  const tabActive = useTabActive();
  const commitOffset = useOffsetCommit(docId);

  const [doc, setDoc] = useState<DocContent | null>(null);
  const [loadError, setLoadError] = useState<string | null>(null);
  const [base, setBaseState] = useState<number | null>(null);
  const [dirty, setDirty] = useState(false);
  const [saving, setSaving] = useState(false);
  const [saveMessage, setSaveMessage] = useState<string | null>(null);
  const [conflict, setConflict] = useState<DocPage["conflict"]>(null);
  const [notice, setNotice] = useState<DocPage["notice"]>(null);
  const [viewed, setViewedState] = useState<ViewedVersion | null>(null);
  const [viewError, setViewError] = useState<string | null>(null);
  const [restoreMessage, setRestoreMessage] = useState<string | null>(null);
  const [editorKey, setEditorKey] = useState(() => docEditorKey(null, Date.now()));
  const [historyReload, setHistoryReload] = useState(0);
  const [statusBusy, setStatusBusy] = useState(false);
  const [info, setInfo] = useState<DocRoomInfo>(NO_INFO);
  const [backlinks, setBacklinks] = useState<DocBacklink[]>([]);

  // What async steps and stream handlers read without waiting for a render.
  const generation = useRef(0);
  const baseRef = useRef<number | null>(null);
  const editorRef = useRef<Editor | null>(null);
  const snapshot = useRef<string | null>(null);
  const savingRef = useRef(false);
  const dirtyRef = useRef(false);
  const viewedRef = useRef<ViewedVersion | null>(null);
  const docRef = useRef<DocContent | null>(null);
  docRef.current = doc;
  const latest = useRef({ me, agents, space });
  latest.current = { me, agents, space };

  const setBase = (value: number | null) => {
    baseRef.current = value;
    setBaseState(value);
  };
  const setDirtyBoth = (value: boolean) => {
    dirtyRef.current = value;
    setDirty(value);
  };
  const setViewed = (value: ViewedVersion | null) => {
    viewedRef.current = value;
    setViewedState(value);
  };

  const load = useCallback(
    async (gen: number) => {
      if (!space) return;
      try {
        const content = await getDoc(space, docId, { silent: true });
        if (gen !== generation.current) return;
        setDoc(content);
        setLoadError(null);
        const index = content.version?.index ?? null;
        setBase(index);
        setEditorKey(docEditorKey(index, Date.now()));
        // The new editor's ready call takes the snapshot.
        editorRef.current = null;
        snapshot.current = null;
        setDirtyBoth(false);
        setViewed(null);
        setViewError(null);
        setConflict(null);
        setNotice(null);
        setSaveMessage(null);
        setRestoreMessage(null);
        setHistoryReload((n) => n + 1);
      } catch (error) {
        if (gen !== generation.current) return;
        logger.warn(TAG, "Failed to load doc:", error);
        setLoadError(messageOf(error) || "The doc did not load.");
      }
    },
    [space, docId],
  );

  const readRoom = useCallback(
    async (gen: number) => {
      if (!space) return;
      try {
        const answer = await getRoomCached(space, docId, { silent: true });
        if (gen !== generation.current) return;
        setInfo(readRoomInfo(answer, latest.current.me));
      } catch (error) {
        if (gen !== generation.current) return;
        logger.warn(TAG, "Room details not loaded:", error);
        setInfo({ ...NO_INFO, loaded: true, failed: true });
      }
    },
    [space, docId],
  );

  // Open: drop what was held and read the document, its room and its mentions.
  useEffect(() => {
    const gen = ++generation.current;
    setDoc(null);
    setLoadError(null);
    setBase(null);
    setInfo(NO_INFO);
    setBacklinks([]);
    setViewed(null);
    setConflict(null);
    setNotice(null);
    setSaveMessage(null);
    editorRef.current = null;
    snapshot.current = null;
    setDirtyBoth(false);
    if (!space) return;
    void load(gen);
    void readRoom(gen);
    getDocument(space, docId, { silent: true }).then(
      (answer) => gen === generation.current && setBacklinks(answer.backlinks),
      (error: unknown) => {
        if (gen === generation.current) logger.warn(TAG, "Backlinks not loaded:", error);
      },
    );
  }, [space, docId, load, readRoom]);

  useRoomJoined(docId, () => void readRoom(generation.current));

  // While the tab is in front, notifications of this document stay quiet.
  useEffect(() => {
    if (!tabActive) return;
    actions.setActiveRoom(docId);
    return () => actions.setActiveRoom(null);
  }, [actions, docId, tabActive]);

  // The read mark, unless the discussion (which marks read itself) is open.
  const markRead = useRef(new Set<string>());
  const discussionOpen = options.discussionOpen;
  useEffect(() => {
    if (!space || discussionOpen || markRead.current.has(`${space}/${docId}`)) return;
    markRead.current.add(`${space}/${docId}`);
    const gen = generation.current;
    listMessages(space, docId, { limit: 1, before_index: NEWEST }, { silent: true }).then(
      (page) => {
        if (gen !== generation.current) return;
        const newest = Array.isArray(page.entries) ? page.entries.at(-1) : undefined;
        const index = (newest as { global_index?: unknown } | undefined)?.global_index;
        if (typeof index === "number") commitOffset(index);
      },
      (error: unknown) => logger.warn(TAG, "Newest entry not read:", error),
    );
  }, [space, docId, discussionOpen, commitOffset]);

  // Versions others save, and the read mark of everything the stream brings.
  const commitRef = useRef(commitOffset);
  commitRef.current = commitOffset;
  const discussionRef = useRef(discussionOpen);
  discussionRef.current = discussionOpen;
  useEffect(() => {
    const gen = generation.current;
    const subscription = subscribeToRoom(docId, {
      onEntry: ({ entry }) => {
        if (gen !== generation.current) return;
        if (!discussionRef.current) commitRef.current(entry.global_index);
        const number = docVersionNumber(entry);
        if (number === null) return;
        const mine = entry.sender === latest.current.me;
        const action = liveVersionAction({
          index: entry.global_index,
          base: baseRef.current,
          myRunningSave: savingRef.current && mine,
          dirty: dirtyRef.current,
          viewing: viewedRef.current !== null,
        });
        if (action === "reload") void load(gen);
        else if (action === "notice") {
          const name = latest.current.agents.find((a) => a.agent_id === entry.sender)?.name;
          setNotice({ author: mine ? "You" : name || entry.sender, number });
        }
      },
    });
    return () => subscription.unsubscribe();
  }, [docId, load]);

  // The tree follows a new name, status or version of the open document.
  const indexKey = doc
    ? `${docId}|${doc.room.name}|${doc.room.kind.status}|${doc.version?.index ?? ""}`
    : null;
  const lastIndexKey = useRef<string | null>(null);
  useEffect(() => {
    if (indexKey === null || !space) return;
    const previous = lastIndexKey.current;
    lastIndexKey.current = indexKey;
    if (previous === null || !previous.startsWith(`${docId}|`) || previous === indexKey) return;
    reloadDocumentIndex(space).catch((error: unknown) =>
      logger.warn(TAG, "Index refresh failed", error),
    );
  }, [indexKey, space, docId]);

  const onEditorReady = useCallback((editor: Editor) => {
    editorRef.current = editor;
    snapshot.current = editor.getMarkdown();
    setDirtyBoth(false);
  }, []);

  const onEditorChange = useCallback((editor: Editor) => {
    if (editor !== editorRef.current || snapshot.current === null) return;
    setDirtyBoth(editor.getMarkdown() !== snapshot.current);
  }, []);

  const save = useCallback(
    async (baseOverride?: number) => {
      const editor = editorRef.current;
      if (!space || !docId || !editor || savingRef.current || viewedRef.current) return;
      const refusal = saveRefusal(uploadStateOf(editor), editor.getMarkdown());
      if (refusal) {
        setSaveMessage(refusal);
        return;
      }
      const markdown = editor.getMarkdown();
      const gen = generation.current;
      const sentBase = baseOverride ?? baseRef.current ?? undefined;
      savingRef.current = true;
      setSaving(true);
      setSaveMessage(null);
      try {
        const saved = await saveDocContent(space, docId, markdown, sentBase);
        if (gen !== generation.current) return;
        setBase(saved.version.index);
        snapshot.current = markdown;
        const now = editorRef.current;
        setDirtyBoth(now !== null && !now.isDestroyed && now.getMarkdown() !== markdown);
        setConflict(null);
        setNotice(null);
        setDoc({
          room: saved.room,
          content: markdown,
          version: { ...saved.version, author: latest.current.me ?? "" },
        });
        setHistoryReload((n) => n + 1);
      } catch (error) {
        if (gen !== generation.current) return;
        if (error instanceof DocConflictError) {
          setConflict({ currentVersion: error.currentVersion });
        } else {
          logger.warn(TAG, "Save failed", error);
          setSaveMessage(
            error instanceof InvalidUploadRefError
              ? error.message
              : messageOf(error) || "Saving failed. Try again.",
          );
        }
      } finally {
        if (gen === generation.current) {
          savingRef.current = false;
          setSaving(false);
        }
      }
    },
    [space, docId],
  );

  const saveMineAnyway = useCallback(async () => {
    if (!space || !conflict) return;
    if (conflict.currentVersion !== undefined) return save(conflict.currentVersion);
    // The refusal named no version: read the newest first rather than save blind.
    const gen = generation.current;
    try {
      const newest = await getDoc(space, docId, { silent: true });
      if (gen !== generation.current) return;
      const index = newest.version?.index;
      if (index === undefined) setBase(null);
      await save(index);
    } catch (error) {
      if (gen !== generation.current) return;
      logger.warn(TAG, "Failed to load doc:", error);
      setSaveMessage(messageOf(error) || "The doc did not load.");
    }
  }, [space, docId, conflict, save]);

  const viewVersion = useCallback(
    async (index: number | null) => {
      if (!space) return;
      const gen = generation.current;
      setViewError(null);
      setRestoreMessage(null);
      if (index === null) {
        setViewed(null);
        editorRef.current = null;
        snapshot.current = null;
        setDirtyBoth(false);
        setEditorKey(docEditorKey(baseRef.current, Date.now()));
        return;
      }
      try {
        const answer = await getDocVersion(space, docId, index, { silent: true });
        if (gen !== generation.current) return;
        if (!answer.version) throw new Error("The version answer named no version");
        setViewed({ version: answer.version, content: answer.content });
        setEditorKey(`view-${index}`);
      } catch (error) {
        if (gen !== generation.current) return;
        logger.warn(TAG, "Failed to load version:", error);
        setViewError("That version didn't load.");
      }
    },
    [space, docId],
  );

  const restore = useCallback(async () => {
    const view = viewedRef.current;
    if (!space || !view || savingRef.current) return;
    const gen = generation.current;
    savingRef.current = true;
    setSaving(true);
    setRestoreMessage(null);
    try {
      await saveDocContent(space, docId, view.content, baseRef.current ?? undefined);
      if (gen !== generation.current) return;
      await load(gen);
    } catch (error) {
      if (gen !== generation.current) return;
      logger.warn(TAG, "Restore failed", error);
      setRestoreMessage(
        error instanceof DocConflictError
          ? "Someone saved in the meantime. Open the newest version, then restore again."
          : messageOf(error) || "Restoring failed. Try again.",
      );
    } finally {
      if (gen === generation.current) {
        savingRef.current = false;
        setSaving(false);
      }
    }
  }, [space, docId, load]);

  const setStatus = useCallback(
    async (status: DocStatus) => {
      const held = docRef.current;
      if (!space || !held || status === held.room.kind.status) return;
      const gen = generation.current;
      setStatusBusy(true);
      try {
        await updateDocRoom(space, docId, { doc_status: status });
        if (gen !== generation.current) return;
        setDoc((d) => {
          if (!d) return d;
          const kind = { ...d.room.kind, status };
          if (status === "approved" && kind.current_version !== undefined)
            kind.approved_version = kind.current_version;
          return { ...d, room: { ...d.room, kind } };
        });
        void actions.refreshRooms();
      } catch (error) {
        if (gen === generation.current) logger.warn(TAG, "Status change failed", error);
      } finally {
        if (gen === generation.current) setStatusBusy(false);
      }
    },
    [space, docId, actions],
  );

  const rename = useCallback(
    async (name: string) => {
      if (!space) return;
      const gen = generation.current;
      try {
        await updateDocRoom(space, docId, { name });
        if (gen !== generation.current) return;
        setDoc((d) => (d ? { ...d, room: { ...d.room, name } } : d));
        void actions.refreshRooms();
      } catch (error) {
        if (gen === generation.current) logger.warn(TAG, "Rename failed", error);
      }
    },
    [space, docId, actions],
  );

  const rights = docRights({
    roomRole: info.roomRole,
    orgRole,
    doc: docId,
    readFailed: info.failed,
  });

  return {
    doc,
    loadError,
    base,
    dirty,
    saving,
    saveMessage,
    conflict,
    notice,
    viewed,
    viewError,
    restoreMessage,
    editorKey,
    historyReload,
    statusBusy,
    info,
    rights,
    backlinks,
    me,
    reload: () => void load(generation.current),
    retryRoomRead: () => void readRoom(generation.current),
    onEditorReady,
    onEditorChange,
    save,
    saveMineAnyway,
    viewVersion,
    restore,
    setStatus,
    rename,
    settle: () => {
      const editor = editorRef.current;
      if (editor) snapshot.current = editor.getMarkdown();
      setDirtyBoth(false);
    },
  };
}
