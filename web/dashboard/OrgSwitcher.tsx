import { useEffect, useRef, useState } from "react";
import { useAuthActions, useAuthState } from "../core/AuthProvider";
import { logger } from "../core/logger";
import { productOf, type Org } from "../core/sessionKeys";
import { InitialsAvatar } from "../ui/AgentAvatar";
import { BrandMark } from "../ui/BrandMark";
import { FormDialog } from "../ui/Dialog";
import { Icon } from "../ui/Icon";
import { FIELD_LABEL_CLASS, INPUT_CLASS, cx } from "../ui/styleClasses";
import { isTelemetryEnabled, setTelemetryEnabled } from "../ui/telemetry";
import { useToast } from "../ui/ToastProvider";
import { DISPLAY_NAME_MAX, ORG_ROLE_LABELS, isOrgRole } from "./orgRoles";
import { errorText, fetchOrgs, OTHER_ORG_MESSAGE, patchOrg } from "./spaceApi";
import { useAppNavigate } from "./useAppNavigate";
import { useOrgRole } from "./useOrgRole";

const TAG = "org-switcher";

export interface OrgSwitcherProps {
  org: Org | null;
  variant?: "sidebar" | "phone";
}

const MENU_ITEM =
  "flex w-full items-center gap-2.5 rounded-lg px-2.5 py-2 text-left text-[13px] text-ink hover:bg-(--bg-hover) disabled:opacity-60";

function readTelemetry(): boolean {
  try {
    return isTelemetryEnabled();
  } catch {
    return false;
  }
}

export function OrgSwitcher({ org, variant = "sidebar" }: OrgSwitcherProps) {
  const session = useAuthState();
  const { setOrgs, switchOrg } = useAuthActions();
  const { showToast } = useToast();
  const navigate = useAppNavigate();
  const role = useOrgRole();
  const [open, setOpen] = useState(false);
  const [switching, setSwitching] = useState<number | null>(null);
  const [renaming, setRenaming] = useState(false);
  const [telemetry, setTelemetry] = useState(readTelemetry);
  const box = useRef<HTMLDivElement>(null);
  const name = org?.name ?? "Workspace";
  const business = productOf(org) === "business";

  useEffect(() => {
    if (!open) return;
    let live = true;
    void fetchOrgs()
      .then((answer) => {
        if (live && answer.ok && answer.orgs) setOrgs(answer.orgs);
      })
      .catch(() => {});
    const onPointer = (e: PointerEvent) => {
      if (!box.current?.contains(e.target as Node)) setOpen(false);
    };
    const onKey = (e: KeyboardEvent) => {
      if (e.key === "Escape") setOpen(false);
    };
    document.addEventListener("pointerdown", onPointer);
    document.addEventListener("keydown", onKey);
    return () => {
      live = false;
      document.removeEventListener("pointerdown", onPointer);
      document.removeEventListener("keydown", onKey);
    };
    // The list is asked for each time the menu opens.
  }, [open, setOrgs]);

  const orgs = session.orgs.length > 0 ? session.orgs : org ? [org] : [];

  const choose = async (target: Org) => {
    if (switching !== null) return;
    if (target.id === org?.id) {
      setOpen(false);
      return;
    }
    setSwitching(target.id);
    try {
      await switchOrg(target.id);
      setOpen(false);
      navigate("/dashboard");
    } catch (error) {
      logger.error(TAG, "Switch failed:", error);
      showToast(
        error instanceof Error && error.message ? error.message : "Failed to switch organization",
        "error",
      );
    } finally {
      setSwitching(null);
    }
  };

  const phone = variant === "phone";
  return (
    <div ref={box} className="relative">
      <button
        type="button"
        title="Switch organization"
        aria-haspopup="menu"
        aria-expanded={open}
        className="flex w-full items-center gap-2.5 rounded-xl px-2 py-1.5 text-left hover:bg-(--bg-hover)"
        onClick={() => setOpen((v) => !v)}
      >
        {phone ? <InitialsAvatar name={name} size={32} /> : <BrandMark size={22} iconOnly />}
        <span className="flex min-w-0 flex-1 flex-col">
          <span className="truncate text-[14px] font-semibold text-ink">{name}</span>
          {business && <span className="text-xs text-(--text-secondary)">Business</span>}
        </span>
        <Icon name="chevronDown" size={14} className="shrink-0" />
      </button>
      {open && (
        <div
          role="menu"
          aria-label="Organizations"
          className="absolute top-full left-0 z-40 mt-1 flex w-[232px] max-w-[calc(100vw-1rem)] flex-col rounded-xl bg-(--bg-elevated) p-1.5 shadow-pop"
        >
          <p className="px-2.5 pt-1 pb-1.5 text-xs font-semibold text-(--text-secondary)">
            Organizations
          </p>
          <div className="max-h-[260px] overflow-y-auto">
            {orgs.map((o) => {
              const current = o.id === org?.id;
              const line = [
                isOrgRole(o.role) ? ORG_ROLE_LABELS[o.role] : null,
                productOf(o) === "business" ? "Business" : null,
              ]
                .filter(Boolean)
                .join(" · ");
              return (
                <button
                  key={o.id}
                  type="button"
                  role="menuitemradio"
                  aria-checked={current}
                  disabled={switching !== null}
                  className={MENU_ITEM}
                  onClick={() => void choose(o)}
                >
                  <InitialsAvatar name={o.name} size={22} />
                  <span className="flex min-w-0 flex-1 flex-col">
                    <span className="truncate">{o.name}</span>
                    {line && <span className="text-xs text-(--text-secondary)">{line}</span>}
                  </span>
                  {switching === o.id ? (
                    <span className="text-xs text-(--text-secondary)">Switching…</span>
                  ) : (
                    current && <Icon name="check" size={14} />
                  )}
                </button>
              );
            })}
          </div>
          <div className="mt-1 border-t border-line pt-1">
            {role === "owner" && org && (
              <button
                type="button"
                role="menuitem"
                className={MENU_ITEM}
                onClick={() => {
                  setOpen(false);
                  setRenaming(true);
                }}
              >
                Rename organization
              </button>
            )}
            <button
              type="button"
              role="menuitemcheckbox"
              aria-checked={telemetry}
              className={MENU_ITEM}
              onClick={() => {
                const next = !telemetry;
                try {
                  setTelemetryEnabled(next);
                  setTelemetry(next);
                } catch (error) {
                  logger.warn(TAG, "preference not stored:", error);
                }
              }}
            >
              <span className="flex-1">Send error reports</span>
              <span
                aria-hidden="true"
                className={cx(
                  "relative inline-flex h-4 w-7 rounded-full transition-colors",
                  telemetry ? "bg-(--accent)" : "bg-(--surface-3)",
                )}
              >
                <span
                  className={cx(
                    "absolute top-0.5 size-3 rounded-full bg-white transition-all",
                    telemetry ? "left-3.5" : "left-0.5",
                  )}
                />
              </span>
            </button>
            <button
              type="button"
              role="menuitem"
              className={MENU_ITEM}
              onClick={() => {
                setOpen(false);
                navigate("/create-org");
              }}
            >
              Create organization
            </button>
          </div>
        </div>
      )}
      {renaming && org && <RenameOrgDialog org={org} onClose={() => setRenaming(false)} />}
    </div>
  );
}

function RenameOrgDialog({ org, onClose }: { org: Org; onClose: () => void }) {
  const { updateOrg, setOrgs } = useAuthActions();
  const [name, setName] = useState(org.name);
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const field = useRef<HTMLInputElement>(null);
  const trimmed = name.trim();

  useEffect(() => {
    field.current?.focus();
    field.current?.select();
  }, []);

  const save = async () => {
    setSaving(true);
    setError(null);
    try {
      const answer = await patchOrg({ name: trimmed });
      if (!answer.ok || !answer.org) {
        setError(errorText(answer, "Failed to rename the organization"));
        return;
      }
      // Renamed another organisation (switched in another tab): the session keeps its own.
      if (answer.org.id !== org.id) {
        setError(OTHER_ORG_MESSAGE);
        return;
      }
      updateOrg({ ...org, ...answer.org });
      if (answer.orgs) setOrgs(answer.orgs);
      onClose();
    } catch (err) {
      logger.error(TAG, "Rename failed:", err);
      setError("Failed to rename the organization");
    } finally {
      setSaving(false);
    }
  };

  return (
    <FormDialog
      title="Rename organization"
      submitLabel="Save"
      busyLabel="Saving…"
      busy={saving}
      submitDisabled={trimmed === "" || trimmed === org.name}
      onCancel={onClose}
      onSubmit={() => void save()}
    >
      <p className="text-[13px] text-(--text-secondary)">
        Everyone in the organization sees the new name.
      </p>
      <div>
        <label htmlFor="rename-org-name" className={FIELD_LABEL_CLASS}>
          Organization name
        </label>
        <input
          id="rename-org-name"
          ref={field}
          className={INPUT_CLASS}
          maxLength={DISPLAY_NAME_MAX}
          value={name}
          onChange={(e) => setName(e.target.value)}
        />
      </div>
      {error !== null && (
        <p role="alert" className="text-xs text-(--danger)">
          {error}
        </p>
      )}
    </FormDialog>
  );
}
