import { useEffect, useId, useRef, useState, type ReactNode } from "react";
import { useAuthActions } from "../core/AuthProvider";
import { logger } from "../core/logger";
import { productOf, type Org } from "../core/sessionKeys";
import { ConfirmDialog } from "../ui/Dialog";
import { SheetDialog } from "../ui/SheetDialog";
import {
  BRAND_BUTTON_CLASS,
  DANGER_BUTTON_CLASS,
  INPUT_CLASS,
  SECONDARY_BUTTON_CLASS,
  TEXT_BUTTON_CLASS,
  cx,
  segmentedOptionClass,
  SEGMENTED_CONTROL_CLASS,
  underlineTabClass,
} from "../ui/styleClasses";
import { useToast } from "../ui/ToastProvider";
import { copyToClipboard } from "./copyToClipboard";
import { DISPLAY_NAME_MAX, canManageSpace } from "./orgRoles";
import {
  checkSessionOrg,
  deleteOrg,
  errorText,
  OTHER_ORG_MESSAGE,
  patchOrg,
  type OrgAnswer,
} from "./spaceApi";
import { SpaceAgents } from "./SpaceAgents";
import { SpacePeople } from "./SpacePeople";
import { useAppNavigate } from "./useAppNavigate";
import { useOrgRole } from "./useOrgRole";

const TAG = "space-modal";

type Tab = "general" | "people";
type Running = "rename" | "mode" | "delete" | null;
type Product = "teams" | "business";

export interface SpaceModalProps {
  org: Org;
  onClose: () => void;
  initialTab?: Tab;
}

function Row({
  title,
  value,
  hint,
  action,
  message,
}: {
  title: string;
  value: ReactNode;
  hint?: ReactNode;
  action?: ReactNode;
  message?: string | null;
}) {
  return (
    <section className="border-b border-line py-4 last:border-b-0">
      <div className="flex items-start justify-between gap-4">
        <div className="min-w-0 flex-1">
          <h3 className="text-[13px] font-semibold text-ink">{title}</h3>
          <div className="mt-1 text-[14px] text-ink">{value}</div>
          {hint !== undefined && <p className="mt-1 text-xs text-(--text-secondary)">{hint}</p>}
        </div>
        {action}
      </div>
      {message && (
        <p role="alert" className="mt-2 text-xs text-(--danger)">
          {message}
        </p>
      )}
    </section>
  );
}

export function SpaceModal({ org, onClose, initialTab = "general" }: SpaceModalProps) {
  const { updateOrg, setOrgs, logout } = useAuthActions();
  const { showToast } = useToast();
  const navigate = useAppNavigate();
  const role = useOrgRole();
  const manages = canManageSpace(role);
  const owner = role === "owner";
  const [tab, setTab] = useState<Tab>(initialTab);
  const [running, setRunning] = useState<Running>(null);
  const [editing, setEditing] = useState(false);
  const [draft, setDraft] = useState(org.name);
  const [switchingTo, setSwitchingTo] = useState<Product | null>(null);
  const [deleteStep, setDeleteStep] = useState<"closed" | "warning" | "confirm">("closed");
  const [typedName, setTypedName] = useState("");
  const [messages, setMessages] = useState<{ name?: string; mode?: string; delete?: string }>({});
  const nameField = useRef<HTMLInputElement>(null);
  const tabsId = useId();
  const product = productOf(org);

  useEffect(() => {
    if (editing) nameField.current?.focus();
  }, [editing]);

  /** Takes an answered organisation into the session; false when it is another one. */
  const adopt = (answer: OrgAnswer, key: "name" | "mode"): boolean => {
    if (answer.org && answer.org.id !== org.id) {
      setMessages((m) => ({ ...m, [key]: OTHER_ORG_MESSAGE }));
      return false;
    }
    if (answer.org) updateOrg({ ...org, ...answer.org });
    if (answer.orgs) setOrgs(answer.orgs);
    return true;
  };

  const trimmed = draft.trim();
  const canSaveName = trimmed !== "" && trimmed !== org.name && running === null;

  const saveName = async () => {
    if (!canSaveName) return;
    setMessages((m) => ({ ...m, name: undefined }));
    setRunning("rename");
    try {
      const answer = await patchOrg({ name: trimmed });
      if (!answer.ok || !answer.org) {
        setMessages((m) => ({ ...m, name: errorText(answer, "Failed to rename") }));
        return;
      }
      if (!adopt(answer, "name")) return;
      setEditing(false);
      showToast("Space renamed", "success");
    } catch (error) {
      logger.error(TAG, "Rename failed:", error);
      setMessages((m) => ({ ...m, name: "Failed to rename" }));
    } finally {
      setRunning(null);
    }
  };

  const switchMode = async (next: Product) => {
    if (next === product || switchingTo !== null || running !== null) return;
    setMessages((m) => ({ ...m, mode: undefined }));
    setSwitchingTo(next);
    setRunning("mode");
    try {
      // The change carries no organisation id: it applies to the session's current one.
      const current = await checkSessionOrg(org.id);
      if (current !== "same") {
        const text = current === "other" ? OTHER_ORG_MESSAGE : "Could not switch. Try again.";
        setMessages((m) => ({ ...m, mode: text }));
        return;
      }
      const answer = await patchOrg({ product: next });
      if (!answer.ok) {
        const text =
          answer.status === 403
            ? "Only owners and admins can change this."
            : answer.body.error === "invalid_product"
              ? "That mode is not available."
              : "Could not switch. Try again.";
        setMessages((m) => ({ ...m, mode: text }));
        return;
      }
      if (!adopt(answer, "mode")) return;
      showToast(
        next === "business" ? "Switched to Ovela for Business" : "Switched to Ovela for Teams",
        "success",
      );
    } catch (error) {
      logger.error(TAG, "Product switch failed:", error);
      setMessages((m) => ({ ...m, mode: "Could not switch. Try again." }));
    } finally {
      setSwitchingTo(null);
      setRunning(null);
    }
  };

  const copySpaceId = async () => {
    if (await copyToClipboard(org.space_id)) showToast("Space ID copied", "success");
    else showToast("Could not copy. Select the ID to copy it.", "error");
  };

  const deleteSpace = async () => {
    if (typedName !== org.name || running !== null) return;
    setMessages((m) => ({ ...m, delete: undefined }));
    setRunning("delete");
    try {
      // The deletion carries no organisation id: the backend deletes the
      // session's current organisation, which must be the one on screen.
      const current = await checkSessionOrg(org.id);
      if (current !== "same") {
        const text = current === "other" ? OTHER_ORG_MESSAGE : "Failed to delete space";
        setMessages((m) => ({ ...m, delete: text }));
        setRunning(null);
        return;
      }
      const answer = await deleteOrg();
      if (!answer.ok || answer.body.success !== true) {
        setMessages((m) => ({ ...m, delete: errorText(answer, "Failed to delete space") }));
        setRunning(null);
        return;
      }
      showToast("Space deleted", "success");
      logout();
      navigate("/login");
    } catch (error) {
      logger.error(TAG, "Delete failed:", error);
      setMessages((m) => ({ ...m, delete: "Failed to delete space" }));
      setRunning(null);
    }
  };

  const closeDelete = () => {
    if (running === "delete") return;
    setDeleteStep("closed");
    setTypedName("");
  };

  return (
    <SheetDialog title="Space" onClose={onClose} closeDisabled={running !== null}>
      <div className="flex flex-col px-6 pt-6 pb-8 md:px-10">
        <h2 className="text-[22px] font-semibold [overflow-wrap:anywhere] text-ink">{org.name}</h2>
        <p className="mt-1 text-[13px] text-(--text-secondary)">
          The workspace your channels, docs, and agents live in.
        </p>
        <div role="tablist" aria-label="Space" className="mt-5 flex gap-6 border-b border-line">
          {(["general", "people"] as const).map((t) => (
            <button
              key={t}
              type="button"
              role="tab"
              id={`${tabsId}-${t}`}
              aria-selected={tab === t}
              className={underlineTabClass(tab === t)}
              onClick={() => setTab(t)}
            >
              {t === "general" ? "General" : "People"}
            </button>
          ))}
        </div>
        <div role="tabpanel" aria-labelledby={`${tabsId}-${tab}`} className="pt-2">
          {tab === "people" ? (
            <div className="pt-4">
              <SpacePeople />
              <SpaceAgents />
            </div>
          ) : (
            <>
              <Row
                title="Name"
                value={
                  editing ? (
                    <div className="flex flex-col gap-2">
                      <span className="text-(--text-secondary)">
                        Shown to everyone in the space.
                      </span>
                      <input
                        ref={nameField}
                        aria-label="Space name"
                        className={INPUT_CLASS}
                        maxLength={DISPLAY_NAME_MAX}
                        value={draft}
                        onChange={(e) => setDraft(e.target.value)}
                        onKeyDown={(e) => {
                          if (e.key === "Enter") {
                            e.preventDefault();
                            void saveName();
                          } else if (e.key === "Escape") {
                            e.preventDefault();
                            e.stopPropagation();
                            setEditing(false);
                            setDraft(org.name);
                          }
                        }}
                      />
                      <div className="flex gap-2">
                        <button
                          type="button"
                          className={BRAND_BUTTON_CLASS}
                          disabled={!canSaveName}
                          onClick={() => void saveName()}
                        >
                          {running === "rename" ? "Saving…" : "Save"}
                        </button>
                        <button
                          type="button"
                          className={TEXT_BUTTON_CLASS}
                          disabled={running === "rename"}
                          onClick={() => {
                            setEditing(false);
                            setDraft(org.name);
                          }}
                        >
                          Cancel
                        </button>
                      </div>
                    </div>
                  ) : (
                    org.name
                  )
                }
                action={
                  !editing && (
                    <button
                      type="button"
                      className={SECONDARY_BUTTON_CLASS}
                      onClick={() => {
                        setMessages((m) => ({ ...m, name: undefined }));
                        setDraft(org.name);
                        setEditing(true);
                      }}
                    >
                      Edit
                    </button>
                  )
                }
                message={messages.name ?? null}
              />
              <Row
                title="Space ID"
                value={<span className="font-mono text-[13px] select-all">{org.space_id}</span>}
                hint="For the API and agent tokens."
                action={
                  <button
                    type="button"
                    className={SECONDARY_BUTTON_CLASS}
                    onClick={() => void copySpaceId()}
                  >
                    Copy
                  </button>
                }
              />
              <Row
                title="Mode"
                value={
                  product === "business"
                    ? "Business: WhatsApp customers first"
                    : "Teams: chat, Works and Docs"
                }
                hint={
                  manages
                    ? "Changes the menu and Home for everyone in the space. Nothing is deleted."
                    : "Owners and admins can change this."
                }
                action={
                  manages && (
                    <div role="radiogroup" aria-label="Mode" className={SEGMENTED_CONTROL_CLASS}>
                      {(["teams", "business"] as const).map((p) => (
                        <button
                          key={p}
                          type="button"
                          role="radio"
                          aria-checked={product === p}
                          className={segmentedOptionClass(product === p)}
                          onClick={() => void switchMode(p)}
                        >
                          {switchingTo === p ? "Switching…" : p === "teams" ? "Teams" : "Business"}
                        </button>
                      ))}
                    </div>
                  )
                }
                message={messages.mode ?? null}
              />
              {owner && (
                <Row
                  title="Delete space"
                  value={
                    <span className="text-[13px] text-(--text-secondary)">
                      Removes every channel, message, doc, and member. This cannot be undone.
                    </span>
                  }
                  action={
                    <button
                      type="button"
                      className={DANGER_BUTTON_CLASS}
                      onClick={() => {
                        setMessages((m) => ({ ...m, delete: undefined }));
                        setDeleteStep("warning");
                      }}
                    >
                      Delete
                    </button>
                  }
                />
              )}
            </>
          )}
        </div>
      </div>
      {deleteStep === "warning" && (
        <ConfirmDialog
          title="Delete space?"
          description="This will permanently delete this space, including all rooms, messages, documents, and member data. This action cannot be undone."
          confirmLabel="Continue"
          danger
          onCancel={closeDelete}
          onConfirm={() => setDeleteStep("confirm")}
        />
      )}
      {deleteStep === "confirm" && (
        <ConfirmDialog
          title="Type space name to confirm"
          description={`To confirm deletion, type "${org.name}" below.`}
          confirmLabel="Delete Space"
          busyLabel="Deleting…"
          busy={running === "delete"}
          danger
          confirmDisabled={typedName !== org.name}
          cancelDisabled={running === "delete"}
          onCancel={closeDelete}
          onConfirm={() => void deleteSpace()}
        >
          <input
            aria-label="Space name"
            className={cx(INPUT_CLASS)}
            placeholder={org.name}
            value={typedName}
            autoFocus
            onChange={(e) => setTypedName(e.target.value)}
          />
          {messages.delete && (
            <p role="alert" className="mt-2 text-xs text-(--danger)">
              {messages.delete}
            </p>
          )}
        </ConfirmDialog>
      )}
    </SheetDialog>
  );
}
