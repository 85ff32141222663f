// Whether managed agents reach the public internet from their sandboxes, may
// send write requests, and which domains are blocked (open mode) or allowed
// (allowlist mode). The card reads and holds the settings itself: every
// answer carries the whole settings, which replace what it shows.

import { useEffect, useId, useRef, useState, type FormEvent } from "react";
import { EngineClient } from "../core/engineClient";
import { logger } from "../core/logger";
import { ConfirmDialog } from "../ui/Dialog";
import { Icon } from "../ui/Icon";
import { PageLoader } from "../ui/MascotLoader";
import { useToast } from "../ui/ToastProvider";
import { BRAND_BUTTON_CLASS, cx, ICON_BUTTON_CLASS, INPUT_CLASS } from "../ui/styleClasses";
import { allowedDomainProblem, blockedDomainProblem, isDomainListFull } from "./egressRules";
import { ManagedError, managedApi } from "./managedApi";
import type { EgressMode, EgressSettings, ManagedOverview } from "./managedRecords";
import { MAX_EGRESS_DOMAINS, normalizeDomain } from "./managedRules";
import { SettingsSection } from "./SettingsSection";
import { GLOBE_ICON } from "./sectionIcons";

export interface InternetAccessCardProps {
  data: ManagedOverview;
  /** Called when the server does not offer internet access; the card then draws nothing. */
  onUnavailable?: () => void;
}

type Load =
  | { kind: "loading" }
  | { kind: "ready"; settings: EgressSettings }
  | { kind: "unavailable" }
  | { kind: "failed"; message: string };

const UNAVAILABLE_TEXT = "Internet access isn't available on this server yet.";

export function InternetAccessCard({ data, onUnavailable }: InternetAccessCardProps) {
  const canManage = data.can_manage;
  const { showToast } = useToast();
  const [load, setLoad] = useState<Load>({ kind: "loading" });
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [askAllowlist, setAskAllowlist] = useState(false);
  const unavailableRef = useRef(onUnavailable);
  unavailableRef.current = onUnavailable;
  const alive = useRef(true);
  const busyRef = useRef(false);

  useEffect(() => {
    alive.current = true;
    const space = EngineClient.getSession().space;
    managedApi.egress().then(
      (settings) => {
        if (alive.current && EngineClient.getSession().space === space) {
          setLoad({ kind: "ready", settings });
        }
      },
      (failure: unknown) => {
        if (!alive.current || EngineClient.getSession().space !== space) return;
        if (failure instanceof ManagedError && (failure.status === 404 || failure.status === 503)) {
          setLoad({ kind: "unavailable" });
          unavailableRef.current?.();
          return;
        }
        logger.warn(
          "managed",
          "internet access failed to load",
          failure instanceof ManagedError ? failure.status : "network",
        );
        const message = failure instanceof Error ? failure.message : "";
        setLoad({ kind: "failed", message: message || "Failed to load internet access" });
      },
    );
    return () => {
      alive.current = false;
    };
  }, []);

  if (load.kind === "unavailable" && onUnavailable) return null;

  /** Runs one change at a time; its answer replaces the settings shown. */
  const change = async (
    request: () => Promise<EgressSettings>,
    successText?: string,
  ): Promise<boolean> => {
    if (busyRef.current) return false;
    busyRef.current = true;
    const space = EngineClient.getSession().space;
    setBusy(true);
    setError(null);
    try {
      const settings = await request();
      if (!alive.current || EngineClient.getSession().space !== space) return false;
      setLoad({ kind: "ready", settings });
      if (successText) showToast(successText, "success");
      return true;
    } catch (failure) {
      if (!alive.current) return false;
      const message = failure instanceof Error ? failure.message : "";
      setError(message || "Something went wrong");
      return false;
    } finally {
      busyRef.current = false;
      if (alive.current) setBusy(false);
    }
  };

  return (
    <SettingsSection title="Internet access" icon={GLOBE_ICON} last>
      {load.kind === "loading" && <PageLoader />}
      {load.kind === "unavailable" && (
        <p className="text-[13px] text-(--text-secondary)">{UNAVAILABLE_TEXT}</p>
      )}
      {load.kind === "failed" && <p className="text-[13px] text-bad">{load.message}</p>}
      {load.kind === "ready" && (
        <EgressControls
          settings={load.settings}
          canManage={canManage}
          busy={busy}
          onChange={change}
          onAskAllowlist={() => setAskAllowlist(true)}
          setError={setError}
        />
      )}
      {error && (
        <p role="alert" className="mt-3 text-[13px] text-bad">
          {error}
        </p>
      )}
      {askAllowlist && (
        <ConfirmDialog
          title="Switch to Allowlist?"
          description="Nothing allowed yet. Agents can't reach any site until a domain is added."
          confirmLabel="Switch"
          busy={busy}
          onCancel={() => setAskAllowlist(false)}
          onConfirm={() => {
            setAskAllowlist(false);
            void change(() => managedApi.setEgress({ mode: "allowlist" }));
          }}
        />
      )}
    </SettingsSection>
  );
}

interface ControlsProps {
  settings: EgressSettings;
  canManage: boolean;
  busy: boolean;
  onChange: (request: () => Promise<EgressSettings>, successText?: string) => Promise<boolean>;
  onAskAllowlist: () => void;
  setError: (text: string | null) => void;
}

const MODE_HINTS: Record<EgressMode, string> = {
  open: "Any public site, except the domains blocked below.",
  allowlist: "Only the domains allowed below.",
};

function EgressControls({
  settings,
  canManage,
  busy,
  onChange,
  onAskAllowlist,
  setError,
}: ControlsProps) {
  const modeName = useId();
  const chooseMode = (mode: EgressMode) => {
    if (mode === settings.mode) return;
    // Allowing nothing cuts every agent off at once, mid-task: ask first.
    if (mode === "allowlist" && settings.approved.length === 0) {
      onAskAllowlist();
      return;
    }
    void onChange(() => managedApi.setEgress({ mode }));
  };

  const block = (domain: string) => {
    const problem = blockedDomainProblem(settings.denylist, domain);
    if (problem) {
      setError(problem);
      return Promise.resolve(false);
    }
    return onChange(() => managedApi.setEgress({ denylist: [...settings.denylist, domain] }));
  };

  const allow = (domain: string, reason?: string) => {
    const problem = allowedDomainProblem(settings.approved, domain);
    if (problem) {
      setError(problem);
      return Promise.resolve(false);
    }
    return onChange(() => managedApi.approveEgressDomain(domain, reason));
  };

  return (
    <div className="flex flex-col gap-4">
      <SwitchRow
        label="Let managed agents reach the public internet"
        on={settings.enabled}
        canManage={canManage}
        busy={busy}
        onToggle={() =>
          void onChange(
            () => managedApi.setEgress({ enabled: !settings.enabled }),
            settings.enabled ? "Internet access off" : "Internet access on",
          )
        }
      />
      {canManage && settings.enabled && settings.allow_write !== undefined && (
        <SwitchRow
          label="Allow write requests (POST, PUT, PATCH, DELETE)"
          line="Agents can send data and change things on outside services."
          on={settings.allow_write}
          canManage
          busy={busy}
          onToggle={() =>
            void onChange(
              () => managedApi.setEgress({ allow_write: !settings.allow_write }),
              settings.allow_write ? "Write requests off" : "Write requests on",
            )
          }
        />
      )}
      <fieldset>
        <legend className="mb-1.5 text-[14px] font-medium text-ink">Mode</legend>
        <div className="flex gap-4">
          {(["open", "allowlist"] as const).map((mode) => (
            <label key={mode} className="inline-flex items-center gap-2 text-[14px] text-ink">
              <input
                type="radio"
                name={modeName}
                value={mode}
                checked={settings.mode === mode}
                disabled={!canManage || busy}
                onChange={() => chooseMode(mode)}
              />
              {mode === "open" ? "Open" : "Allowlist"}
            </label>
          ))}
        </div>
        <p className="mt-1 text-xs text-(--text-secondary)">{MODE_HINTS[settings.mode]}</p>
      </fieldset>
      {settings.mode === "open" ? (
        <DomainList
          title="Blocked domains"
          emptyText="Nothing blocked. Agents can reach any public site."
          entries={settings.denylist.map((domain) => ({ domain }))}
          full={isDomainListFull(settings.denylist.length)}
          canManage={canManage}
          busy={busy}
          onAdd={block}
          onRemove={(domain) =>
            void onChange(() =>
              managedApi.setEgress({ denylist: settings.denylist.filter((d) => d !== domain) }),
            )
          }
        />
      ) : (
        <DomainList
          title="Allowed domains"
          emptyText="Nothing allowed yet. Agents can't reach any site until a domain is added."
          entries={settings.approved.map((a) => ({ domain: a.domain, note: a.reason }))}
          full={false}
          withReason
          canManage={canManage}
          busy={busy}
          onAdd={allow}
          onRemove={(domain) => void onChange(() => managedApi.revokeEgressDomain(domain))}
        />
      )}
    </div>
  );
}

function SwitchRow(props: {
  label: string;
  line?: string;
  on: boolean;
  canManage: boolean;
  busy: boolean;
  onToggle: () => void;
}) {
  const labelId = useId();
  return (
    <div className="flex items-start gap-3">
      <div className="min-w-0 flex-1">
        <p id={labelId} className="text-[14px] font-medium text-ink">
          {props.label}
        </p>
        {props.line && <p className="text-xs text-(--text-secondary)">{props.line}</p>}
      </div>
      <span className="shrink-0 text-[13px] text-ink-2">{props.on ? "On" : "Off"}</span>
      {props.canManage && (
        <button
          type="button"
          role="switch"
          aria-checked={props.on}
          aria-labelledby={labelId}
          disabled={props.busy}
          onClick={props.onToggle}
          className={cx(
            "relative inline-flex h-6 w-10 shrink-0 items-center rounded-full transition-colors disabled:opacity-50",
            props.on ? "bg-accent" : "bg-surface-3",
          )}
        >
          <span
            aria-hidden
            className={cx(
              "inline-block size-5 rounded-full bg-white shadow transition-transform",
              props.on ? "translate-x-[18px]" : "translate-x-0.5",
            )}
          />
        </button>
      )}
    </div>
  );
}

interface DomainListProps {
  title: string;
  emptyText: string;
  entries: { domain: string; note?: string }[];
  full: boolean;
  withReason?: boolean;
  canManage: boolean;
  busy: boolean;
  /** Adds a normalised domain; true when it was taken. */
  onAdd: (domain: string, reason?: string) => Promise<boolean>;
  onRemove: (domain: string) => void;
}

function DomainList(props: DomainListProps) {
  const { title, entries, full, canManage, busy } = props;
  const [field, setField] = useState("");
  const [reason, setReason] = useState("");
  const domain = normalizeDomain(field);

  const add = async (event: FormEvent) => {
    event.preventDefault();
    if (busy || full || domain === "") return;
    const trimmed = reason.trim();
    const taken = await props.onAdd(domain, trimmed === "" ? undefined : trimmed);
    if (taken) {
      setField("");
      setReason("");
    }
  };

  return (
    <div role="group" aria-label={title}>
      <p className="mb-1.5 text-[14px] font-medium text-ink">
        {title}
        {entries.length > 0 && (
          <span className="ml-1.5 font-normal text-ink-3">{entries.length}</span>
        )}
      </p>
      {entries.length === 0 ? (
        <p className="text-[13px] text-(--text-secondary)">{props.emptyText}</p>
      ) : (
        <ul className="max-h-72 divide-y divide-line overflow-y-auto rounded-lg border border-line">
          {entries.map((entry) => (
            <li key={entry.domain} className="flex items-center gap-2 px-3 py-1.5">
              <span className="shrink-0 font-mono text-[13px] text-ink">{entry.domain}</span>
              <span className="min-w-0 flex-1 truncate text-xs text-ink-3" title={entry.note}>
                {entry.note}
              </span>
              {canManage && (
                <button
                  type="button"
                  aria-label={`Remove ${entry.domain}`}
                  className={ICON_BUTTON_CLASS}
                  disabled={busy}
                  onClick={() => props.onRemove(entry.domain)}
                >
                  <Icon name="close" size={14} />
                </button>
              )}
            </li>
          ))}
        </ul>
      )}
      {canManage && (
        <form className="mt-2 flex flex-wrap gap-2" onSubmit={(e) => void add(e)}>
          <input
            aria-label="Domain"
            className={cx(INPUT_CLASS, "min-w-40 flex-1")}
            placeholder="example.com"
            spellCheck={false}
            autoCapitalize="none"
            value={field}
            disabled={full}
            onChange={(e) => setField(e.target.value)}
          />
          {props.withReason && (
            <input
              aria-label="Reason (optional)"
              className={cx(INPUT_CLASS, "min-w-40 flex-1")}
              placeholder="Reason (optional)"
              value={reason}
              onChange={(e) => setReason(e.target.value)}
            />
          )}
          <button
            type="submit"
            className={BRAND_BUTTON_CLASS}
            disabled={busy || full || domain === ""}
          >
            Add
          </button>
        </form>
      )}
      {canManage && full && (
        <p className="mt-1.5 text-xs text-(--text-secondary)">
          At most {MAX_EGRESS_DOMAINS} domains. Remove one to add another.
        </p>
      )}
    </div>
  );
}
