// The organisation switcher at the top of the sidebar: switch, rename
// (owner only), create, and the error-report preference.

import { useEffect, useId, useRef, useState, type FormEvent } from "react";
import { appFetch } from "../core/appFetch";
import { useAuth } from "../core/AuthProvider";
import { logger } from "../core/logger";
import { productOf, type Org } from "../core/sessionKeys";
import { BrandMark } from "../ui/BrandMark";
import { FormDialog } from "../ui/Dialog";
import { Icon } from "../ui/Icon";
import { InitialsBadge } from "../ui/InitialsBadge";
import { cx, FIELD_LABEL_CLASS, INPUT_CLASS } from "../ui/styleClasses";
import { isTelemetryEnabled, setTelemetryEnabled } from "../ui/telemetry";
import { useToast } from "../ui/ToastProvider";
import { useAppNavigate } from "./useAppNavigate";
import { MENU_PANEL_CLASS, useDismissOnOutside } from "./useDismissOnOutside";
import { isOwner, useOrgRole } from "./orgRoleStandIn";

const ROLE_LABELS: Readonly<Record<string, string>> = {
  owner: "Owner",
  admin: "Admin",
  member: "Member",
};
const NAME_MAX = 128;

export interface OrgSwitcherProps {
  org: Org | null;
  variant?: "sidebar" | "phone";
}

function readOrgList(body: unknown): Org[] | null {
  const orgs = (body as { orgs?: unknown } | null)?.orgs;
  return Array.isArray(orgs) ? (orgs as Org[]) : null;
}

function bodyError(body: unknown): string | null {
  const error = (body as { error?: unknown } | null)?.error;
  return typeof error === "string" && error ? error : null;
}

async function readBody(answer: Response): Promise<unknown> {
  try {
    return await answer.json();
  } catch {
    return null;
  }
}

function telemetryOn(): boolean {
  try {
    return isTelemetryEnabled();
  } catch {
    return false;
  }
}

export function OrgSwitcher({ org, variant = "sidebar" }: OrgSwitcherProps) {
  const { orgs, setOrgs, switchOrg } = useAuth();
  const { showToast } = useToast();
  const navigate = useAppNavigate();
  const role = useOrgRole();
  const [open, setOpen] = useState(false);
  const [switching, setSwitching] = useState<Org["id"] | null>(null);
  const [renaming, setRenaming] = useState(false);
  const [reports, setReports] = useState(telemetryOn);
  const box = useRef<HTMLDivElement>(null);
  const menuId = useId();
  useDismissOnOutside(box, open, () => setOpen(false));

  useEffect(() => {
    if (!open) return;
    let current = true;
    void appFetch("/api/orgs")
      .then(async (answer) => {
        if (!answer.ok) return;
        const list = readOrgList(await readBody(answer));
        if (current && list) setOrgs(list);
      })
      .catch(() => {});
    return () => {
      current = false;
    };
  }, [open, setOrgs]);

  const business = productOf(org) === "business";
  const name = org?.name || "Workspace";
  const list = orgs.length > 0 ? orgs : org ? [org] : [];

  const choose = async (target: Org) => {
    if (switching !== null) return;
    if (org && target.id === org.id) {
      setOpen(false);
      return;
    }
    setSwitching(target.id);
    try {
      await switchOrg(target.id);
      setOpen(false);
      navigate("/dashboard");
    } catch (error) {
      logger.error("org-switcher", "Switch failed:", error);
      const message = error instanceof Error && error.message ? error.message : "";
      showToast(message || "Failed to switch organization", "error");
    } finally {
      setSwitching(null);
    }
  };

  const flipReports = () => {
    const next = !reports;
    try {
      setTelemetryEnabled(next);
    } catch {
      return;
    }
    setReports(next);
  };

  return (
    <div ref={box} className="relative min-w-0 flex-1">
      <button
        type="button"
        title="Switch organization"
        aria-haspopup="menu"
        aria-expanded={open}
        aria-controls={open ? menuId : undefined}
        onClick={() => setOpen((was) => !was)}
        className="flex w-full min-w-0 items-center gap-2 rounded-lg px-1.5 py-1 text-left hover:bg-(--bg-hover)"
      >
        {variant === "phone" ? (
          <InitialsBadge name={name} seed={org?.space_id || name} size={32} square />
        ) : (
          <BrandMark size={22} iconOnly />
        )}
        <span className="flex min-w-0 flex-1 flex-col">
          <span className="truncate text-sm font-semibold text-ink">{name}</span>
          {business && (
            <span className="text-[11px] leading-3 text-(--text-tertiary)">Business</span>
          )}
        </span>
        <Icon name="chevronDown" size={14} className="shrink-0 text-(--text-tertiary)" />
      </button>
      {open && (
        <div
          id={menuId}
          role="menu"
          aria-label="Organizations"
          className={cx(
            MENU_PANEL_CLASS,
            "absolute top-full left-0 z-50 mt-1 w-[232px] max-w-[calc(100vw-1rem)] p-1.5",
          )}
        >
          <div className="px-2 pt-1 pb-1.5 text-xs font-semibold text-(--text-tertiary)">
            Organizations
          </div>
          <div className="max-h-[260px] overflow-y-auto">
            {list.map((entry) => {
              const current = org !== null && entry.id === org.id;
              const second = [
                ROLE_LABELS[String(entry.role)],
                productOf(entry) === "business" ? "Business" : undefined,
              ]
                .filter(Boolean)
                .join(" · ");
              return (
                <button
                  key={String(entry.id)}
                  type="button"
                  role="menuitemradio"
                  aria-checked={current}
                  disabled={switching !== null}
                  onClick={() => void choose(entry)}
                  className="flex w-full items-center gap-2.5 rounded-lg px-2 py-1.5 text-left hover:bg-(--bg-hover) disabled:opacity-60"
                >
                  <InitialsBadge
                    name={entry.name}
                    seed={entry.space_id || entry.name}
                    size={22}
                    square
                  />
                  <span className="flex min-w-0 flex-1 flex-col">
                    <span className="truncate text-sm text-ink">
                      {switching === entry.id ? "Switching…" : entry.name}
                    </span>
                    {second && (
                      <span className="truncate text-xs text-(--text-tertiary)">{second}</span>
                    )}
                  </span>
                  {current && <Icon name="check" size={14} className="text-accent" />}
                </button>
              );
            })}
          </div>
          <div role="separator" className="my-1 h-px bg-(--border-subtle)" />
          {isOwner(role) && (
            <button
              type="button"
              role="menuitem"
              onClick={() => {
                setOpen(false);
                setRenaming(true);
              }}
              className="flex w-full items-center gap-2.5 rounded-lg px-2 py-1.5 text-left text-sm text-ink hover:bg-(--bg-hover)"
            >
              <Icon name="edit" size={15} />
              Rename organization
            </button>
          )}
          <button
            type="button"
            role="menuitemcheckbox"
            aria-checked={reports}
            onClick={flipReports}
            className="flex w-full items-center gap-2.5 rounded-lg px-2 py-1.5 text-left text-sm text-ink hover:bg-(--bg-hover)"
          >
            <Icon name="bug" size={15} />
            <span className="flex-1">Send error reports</span>
            <span
              aria-hidden="true"
              className={cx(
                "relative h-4 w-7 rounded-full transition-colors",
                reports ? "bg-accent-strong" : "bg-surface-3",
              )}
            >
              <span
                className={cx(
                  "absolute top-0.5 size-3 rounded-full bg-white transition-[left]",
                  reports ? "left-3.5" : "left-0.5",
                )}
              />
            </span>
          </button>
          <button
            type="button"
            role="menuitem"
            onClick={() => {
              setOpen(false);
              navigate("/create-org");
            }}
            className="flex w-full items-center gap-2.5 rounded-lg px-2 py-1.5 text-left text-sm text-ink hover:bg-(--bg-hover)"
          >
            <Icon name="plus" size={15} />
            Create organization
          </button>
        </div>
      )}
      {renaming && org && <RenameOrgDialog org={org} onClose={() => setRenaming(false)} />}
    </div>
  );
}

function RenameOrgDialog({ org, onClose }: { org: Org; onClose: () => void }) {
  const { updateOrg, setOrgs } = useAuth();
  const [name, setName] = useState(org.name);
  const [saving, setSaving] = useState(false);
  const [message, setMessage] = useState<string | null>(null);
  const field = useRef<HTMLInputElement>(null);
  const fieldId = useId();

  useEffect(() => {
    field.current?.focus();
    field.current?.select();
  }, []);

  const trimmed = name.trim();
  const canSave = trimmed !== "" && trimmed !== org.name && !saving;

  const save = async (event: FormEvent) => {
    event.preventDefault();
    if (!canSave) return;
    setSaving(true);
    setMessage(null);
    try {
      const answer = await appFetch("/api/orgs", {
        method: "PATCH",
        headers: { "Content-Type": "application/json" },
        body: JSON.stringify({ name: trimmed }),
      });
      const body = await readBody(answer);
      const renamed = (body as { org?: unknown } | null)?.org;
      if (!answer.ok || typeof renamed !== "object" || renamed === null) {
        setMessage(bodyError(body) ?? "Failed to rename the organization");
        return;
      }
      updateOrg({ ...org, ...(renamed as Partial<Org>) });
      const list = readOrgList(body);
      if (list) setOrgs(list);
      onClose();
    } catch (error) {
      logger.error("org-switcher", "Rename failed:", error);
      setMessage("Failed to rename the organization");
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
      submitDisabled={!canSave}
      onCancel={onClose}
      onSubmit={(event) => void save(event)}
    >
      <p className="text-sm text-(--text-secondary)">
        Everyone in the organization sees the new name.
      </p>
      <div>
        <label htmlFor={fieldId} className={FIELD_LABEL_CLASS}>
          Organization name
        </label>
        <input
          id={fieldId}
          ref={field}
          className={INPUT_CLASS}
          value={name}
          maxLength={NAME_MAX}
          onChange={(event) => setName(event.target.value)}
        />
      </div>
      {message && (
        <p role="alert" className="text-sm text-bad">
          {message}
        </p>
      )}
    </FormDialog>
  );
}
