// The skill editor page: a skill's prompt in a Markdown editor with a
// preview, its details, members and version history, publishing and
// deletion. Every answer is dropped when the page moved to another skill.

import { lazy, Suspense, useCallback, useEffect, useMemo, useRef, useState } from "react";
import { useParams } from "react-router";
import { useAuthState } from "../core/AuthProvider";
import {
  useDashboardActions,
  useDashboardAgents,
  useDashboardRooms,
} from "../core/DashboardProvider";
import { logger } from "../core/logger";
import { deleteRoom, getRoom, patchRoom, removeMember } from "../core/roomCalls";
import { effectiveRoomRole } from "../core/roomRecords";
import { InviteModal } from "../conversations/InviteModal";
import { MessageBody } from "../conversations/MessageBody";
import { useDocumentTheme } from "../conversations/useDocumentTheme";
import { useRoomInvite } from "../conversations/useRoomInvite";
import { SKILLS_PATH } from "../dashboard/navRules";
import { useOrgRole } from "../dashboard/useOrgRole";
import { useAppNavigate, useTabTitle } from "../dashboard/useAppNavigate";
import { ConfirmDialog } from "../ui/Dialog";
import { PageLoader } from "../ui/MascotLoader";
import { BRAND_BUTTON_CLASS, cx, underlineTabClass } from "../ui/styleClasses";
import { EditorHeader, LoadFailure } from "./EditorParts";
import { SkillDetailsPanel } from "./SkillDetailsPanel";
import {
  getSkillPrompt,
  listSkillVersions,
  setActiveSkillVersion,
  type SkillPrompt,
  type SkillVersion,
} from "./skillApi";
import {
  fieldsOf,
  isSkillDirty,
  promptStateOf,
  readSkillRoom,
  unpublishedLine,
  type PromptState,
  type SkillFields,
  type SkillRoom,
} from "./skillEditorRules";
import { friendlyText as messageOf, saveSkill } from "./skillSave";
import { parseSkillSets, setsContainingSkill, skillUnpublishWarning } from "./skillSetRules";
import { useEditorConventions } from "./useEditorConventions";
import { VersionHistoryPanel } from "./VersionHistoryPanel";

const PromptCodeEditor = lazy(() => import("./PromptCodeEditor"));

const TAG = "skill-editor";

interface Loaded {
  room: SkillRoom;
  prompt: PromptState;
}

/** The version change waiting for the member's answer while the prompt has edits. */
type PendingVersion = { version: number | null };

export default function SkillEditor() {
  const { room: roomId = "" } = useParams();
  const { token, space: sessionSpace } = useAuthState();
  const space = sessionSpace ?? "";
  const { agents, currentAgentId } = useDashboardAgents();
  const { roomsByKind } = useDashboardRooms();
  const { refresh } = useDashboardActions();
  const orgRole = useOrgRole();
  const navigate = useAppNavigate();
  const dark = useDocumentTheme() === "dark";

  const [loaded, setLoaded] = useState<Loaded | null>(null);
  const [fields, setFields] = useState<SkillFields | null>(null);
  const [versions, setVersions] = useState<SkillVersion[]>([]);
  const [loading, setLoading] = useState(true);
  const [saving, setSaving] = useState(false);
  const [publishing, setPublishing] = useState(false);
  const [settingVersion, setSettingVersion] = useState(false);
  const [loadingVersions, setLoadingVersions] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [note, setNote] = useState<string | null>(null);
  const [view, setView] = useState<"write" | "preview">("write");
  // Raised whenever the text is replaced from outside the editor (a version change).
  const [textGeneration, setTextGeneration] = useState(0);
  const [historyOpen, setHistoryOpen] = useState(false);
  const [pending, setPending] = useState<PendingVersion | null>(null);
  const [deleteOpen, setDeleteOpen] = useState(false);
  const [deleting, setDeleting] = useState(false);
  const [deleteError, setDeleteError] = useState<string | null>(null);

  // Which skill the page shows now; answers for any other are dropped.
  const current = useRef({ space, roomId });
  current.current = { space, roomId };
  const stillCurrent = (s: string, r: string) =>
    current.current.space === s && current.current.roomId === r;

  useEffect(() => {
    let live = true;
    setLoading(true);
    setError(null);
    setNote(null);
    setLoaded(null);
    setFields(null);
    if (space === "" || roomId === "") {
      setError("Failed to load skill");
      setLoading(false);
      return;
    }
    void (async () => {
      const [roomAnswer, prompt, list] = await Promise.all([
        getRoom(space, roomId).then(
          (answer) => readSkillRoom(answer),
          () => null,
        ),
        getSkillPrompt(space, roomId, { silent: true }).catch((): SkillPrompt | null => null),
        listSkillVersions(space, roomId, { silent: true }).catch((): SkillVersion[] => []),
      ]);
      if (!live) return;
      setVersions(list);
      if (roomAnswer === null) {
        setError("Failed to load skill");
      } else {
        const state = promptStateOf(prompt, roomAnswer);
        setLoaded({ room: roomAnswer, prompt: state });
        setFields(fieldsOf(roomAnswer, state.baseline));
      }
      setLoading(false);
    })();
    return () => {
      live = false;
    };
  }, [token, space, roomId]);

  const room = loaded?.room ?? null;
  const prompt = loaded?.prompt ?? null;
  const dirty = room !== null && fields !== null && isSkillDirty(fields, room, prompt!.baseline);
  const promptDirty = fields !== null && prompt !== null && fields.text !== prompt.baseline;

  const save = useCallback(async () => {
    if (!room || !prompt || !fields || saving || !dirty) return;
    const [s, r] = [space, roomId];
    setSaving(true);
    setError(null);
    setNote(null);
    try {
      const outcome = await saveSkill(s, fields, room, prompt);
      if (!stillCurrent(s, r)) return;
      setLoaded({ room: outcome.room, prompt: outcome.prompt });
      if (outcome.error !== null) {
        setError(outcome.error);
        return;
      }
      if (outcome.versions) setVersions(outcome.versions);
      setNote(outcome.note);
      void refresh();
    } catch (failure) {
      if (stillCurrent(s, r)) setError(messageOf(failure, "Failed to save"));
    } finally {
      setSaving(false);
    }
  }, [room, prompt, fields, saving, dirty, space, roomId, refresh]);

  useEditorConventions({ dirty, onSave: () => void save() });
  useTabTitle(room ? room.name || "Untitled skill" : null, "skill");

  const sets = useMemo(() => parseSkillSets(roomsByKind.skill_set), [roomsByKind.skill_set]);
  const uses = useMemo(() => setsContainingSkill(sets, roomId), [sets, roomId]);

  const publish = async () => {
    if (!room) return;
    const [s, r] = [space, roomId];
    setPublishing(true);
    setError(null);
    try {
      await patchRoom(s, r, { skill_status: "published" });
      if (!stillCurrent(s, r)) return;
      setFields((f) => (f ? { ...f, status: "published" } : f));
      setLoaded((l) =>
        l
          ? {
              ...l,
              room: {
                ...l.room,
                status: "published",
                kind: { ...l.room.kind, status: "published" },
              },
            }
          : l,
      );
      void refresh();
    } catch (failure) {
      if (stillCurrent(s, r)) setError(messageOf(failure, "Failed to publish skill"));
    } finally {
      setPublishing(false);
    }
  };

  const loadVersions = async () => {
    const [s, r] = [space, roomId];
    setLoadingVersions(true);
    try {
      const list = await listSkillVersions(s, r, { silent: true });
      if (stillCurrent(s, r)) setVersions(list);
    } catch (failure) {
      logger.warn(TAG, "Failed to fetch versions:", failure);
    } finally {
      setLoadingVersions(false);
    }
  };

  const applyVersion = async (version: number | null) => {
    if (settingVersion) return;
    const [s, r] = [space, roomId];
    setSettingVersion(true);
    setError(null);
    setNote(null);
    try {
      await setActiveSkillVersion(s, r, version);
      const fresh = await getSkillPrompt(s, r, { silent: true }).catch(() => null);
      if (!stillCurrent(s, r)) return;
      if (fresh) {
        setLoaded((l) => (l ? { ...l, prompt: promptStateOf(fresh, l.room) } : l));
        setFields((f) => (f ? { ...f, text: fresh.content } : f));
        setTextGeneration((n) => n + 1);
      }
      const list = await listSkillVersions(s, r, { silent: true }).catch(() => []);
      if (stillCurrent(s, r)) setVersions(list);
    } catch (failure) {
      if (stillCurrent(s, r)) setError(messageOf(failure, "Failed to set active version"));
    } finally {
      setSettingVersion(false);
    }
  };

  // Choosing a version replaces the editor's text: with unsaved prompt edits, ask first.
  const chooseVersion = (version: number | null) => {
    if (promptDirty) setPending({ version });
    else void applyVersion(version);
  };

  const confirmDelete = async () => {
    const [s, r] = [space, roomId];
    setDeleting(true);
    setDeleteError(null);
    try {
      await deleteRoom(s, r);
      if (!stillCurrent(s, r)) return;
      setDeleteOpen(false);
      navigate(SKILLS_PATH);
      void refresh();
    } catch (failure) {
      if (stillCurrent(s, r)) setDeleteError(messageOf(failure, "Failed to delete skill"));
    } finally {
      setDeleting(false);
    }
  };

  const myRoomRole = room?.members.find((m) => m.agent_id === currentAgentId)?.role ?? "member";
  const myRole = effectiveRoomRole(myRoomRole, orgRole, roomId);
  const invite = useRoomInvite({
    roomId: room ? roomId : null,
    onSuccess: (sent) =>
      setLoaded((l) =>
        l ? { ...l, room: { ...l.room, members: [...l.room.members, ...sent] } } : l,
      ),
    onError: (failure) => setError(failure.message || "Failed to invite members"),
  });

  const removeOne = async (agentId: string, name: string) => {
    if (!window.confirm(`Remove ${name} from this skill?`)) return;
    const [s, r] = [space, roomId];
    try {
      await removeMember(s, r, agentId);
      if (!stillCurrent(s, r)) return;
      setLoaded((l) =>
        l
          ? {
              ...l,
              room: { ...l.room, members: l.room.members.filter((m) => m.agent_id !== agentId) },
            }
          : l,
      );
    } catch (failure) {
      logger.warn(TAG, "Failed to remove member:", failure);
      if (stillCurrent(s, r)) setError("Failed to remove member");
    }
  };

  if (loading) return <PageLoader label="Loading skill…" />;
  if (!room || !fields || !prompt) {
    return (
      <LoadFailure
        text={error ?? "Failed to load skill"}
        backLabel="Back to skills"
        onBack={() => navigate(SKILLS_PATH)}
      />
    );
  }

  const setField = <K extends keyof SkillFields>(key: K, value: SkillFields[K]) =>
    setFields((f) => (f ? { ...f, [key]: value } : f));
  const showWarning = skillUnpublishWarning(fields.status, uses);
  const publishedSets = uses.filter((u) => u.set.status === "published").map((u) => u.set.name);
  const statusLine = saving ? "Saving…" : dirty ? "Unsaved changes" : "Saved";

  return (
    <div className="flex min-h-full flex-col">
      <EditorHeader
        backLabel="Back to skills"
        onBack={() => navigate(SKILLS_PATH)}
        title={fields.name || "Untitled skill"}
        area="Skills"
        state={statusLine}
        save={dirty ? { disabled: false, saving, onSave: () => void save() } : null}
      />
      <div className="flex min-h-0 flex-1 flex-col gap-4 p-4 lg:flex-row">
        <main className="flex min-h-[420px] min-w-0 flex-1 flex-col gap-3">
          {error && (
            <div role="alert" className="rounded-xl border border-(--danger) px-3 py-2 text-[13px]">
              <strong className="block">Something went wrong</strong>
              {error}
            </div>
          )}
          {note && (
            <p role="status" className="rounded-xl bg-surface-2 px-3 py-2 text-[13px]">
              {note}
            </p>
          )}
          {showWarning && (
            <div role="note" className="rounded-xl border border-(--warning) px-3 py-2 text-[13px]">
              <p className="font-medium">
                {`This skill is ${fields.status === "archived" ? "archived" : "a draft"}`}
              </p>
              <p>{unpublishedLine(publishedSets)}</p>
              <button
                type="button"
                className={cx(BRAND_BUTTON_CLASS, "mt-2")}
                disabled={publishing}
                onClick={() => void publish()}
              >
                {publishing ? "Publishing…" : "Publish"}
              </button>
            </div>
          )}
          <div className="flex items-center justify-between">
            <div role="tablist" aria-label="Prompt view" className="flex gap-3">
              {(["write", "preview"] as const).map((tab) => (
                <button
                  key={tab}
                  type="button"
                  role="tab"
                  aria-selected={view === tab}
                  className={underlineTabClass(view === tab)}
                  onClick={() => setView(tab)}
                >
                  {tab === "write" ? "Write" : "Preview"}
                </button>
              ))}
            </div>
            <span className="text-xs text-(--text-tertiary)">
              {`Markdown · ${fields.text.length.toLocaleString()} characters`}
            </span>
          </div>
          <div className="min-h-[360px] flex-1 overflow-hidden rounded-xl border border-line">
            {view === "write" ? (
              <Suspense
                fallback={
                  <p className="p-4 text-[13px] text-(--text-tertiary)">Loading editor...</p>
                }
              >
                <PromptCodeEditor
                  key={textGeneration}
                  initialText={fields.text}
                  dark={dark}
                  onChange={(text) => setField("text", text)}
                />
              </Suspense>
            ) : fields.text.trim() === "" ? (
              <p className="p-4 text-[13px] text-(--text-tertiary)">Nothing to preview yet.</p>
            ) : (
              <div className="h-full overflow-y-auto p-4">
                <MessageBody text={fields.text} />
              </div>
            )}
          </div>
        </main>
        <SkillDetailsPanel
          room={room}
          fields={fields}
          prompt={prompt}
          versions={versions}
          uses={uses}
          agents={agents}
          me={currentAgentId}
          onField={setField}
          onOpenHistory={() => setHistoryOpen(true)}
          onInvite={() => invite.setShowInviteModal(true)}
          onRemove={(id, name) => void removeOne(id, name)}
          onDelete={() => {
            setDeleteError(null);
            setDeleteOpen(true);
          }}
        />
        {historyOpen && (
          <VersionHistoryPanel
            versions={versions}
            pinned={prompt.pinned}
            loading={loadingVersions}
            busy={settingVersion}
            onOpen={() => {
              if (versions.length === 0) void loadVersions();
            }}
            onChoose={chooseVersion}
            onClose={() => setHistoryOpen(false)}
          />
        )}
      </div>
      {pending && (
        <ConfirmDialog
          title="Discard your unsaved prompt edits?"
          description="The version you chose replaces the text you are editing."
          confirmLabel={pending.version === null ? "Reset" : "Set as active"}
          onCancel={() => setPending(null)}
          onConfirm={() => {
            const { version } = pending;
            setPending(null);
            void applyVersion(version);
          }}
        />
      )}
      {deleteOpen && (
        <ConfirmDialog
          danger
          title={`Delete skill "${fields.name || room.name || "Untitled skill"}"?`}
          description="This permanently deletes the skill and every version of it. Skill sets that include it will show it as missing."
          confirmLabel="Delete"
          busyLabel="Deleting..."
          busy={deleting}
          cancelDisabled={deleting}
          onCancel={() => setDeleteOpen(false)}
          onConfirm={() => void confirmDelete()}
        >
          {deleteError && (
            <p role="alert" className="text-[13px] text-(--danger)">
              {deleteError}
            </p>
          )}
        </ConfirmDialog>
      )}
      {invite.showInviteModal && (
        <InviteModal
          agents={agents}
          currentMembers={room.members.map((m) => m.agent_id)}
          invites={invite.invites}
          myRole={myRole}
          onToggleAgent={(id, selected) =>
            selected ? invite.addInvite(id) : invite.removeInvite(id)
          }
          onChangeRole={invite.setInviteRole}
          onInvite={() => void invite.handleInvite()}
          onClose={invite.resetInvite}
          inviting={invite.inviting}
        />
      )}
    </div>
  );
}
