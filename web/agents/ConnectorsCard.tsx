// The connectors of managed agents: outside APIs and databases that agents
// reach under a short name through the service, without seeing the key. The
// card lists them, adds one from a preset or as "Other API" (with Notion's
// browser sign-in where the server offers it), and removes them.

import { useEffect, useId, useState, type FormEvent, type ReactNode } from "react";
import { EngineClient } from "../core/engineClient";
import { openExternal } from "../core/externalLink";
import { Icon } from "../ui/Icon";
import {
  BRAND_BUTTON_CLASS,
  cx,
  DANGER_BUTTON_CLASS,
  FIELD_LABEL_CLASS,
  INPUT_CLASS,
  SECONDARY_BUTTON_CLASS,
  TEXT_BUTTON_CLASS,
} from "../ui/styleClasses";
import { BrandIcon, brandLabel, isBrand } from "./BrandIcon";
import type { Brand } from "./brandGlyphs";
import { detectBrand, shortUrl } from "./connectorBrands";
import { managedApi } from "./managedApi";
import type { ConnectorSummary, ManagedOverview } from "./managedRecords";
import {
  buildConnectorBody,
  CONNECTOR_PRESETS,
  type ConnectorAuth,
  type ConnectorPreset,
  type DatabaseKind,
} from "./managedRules";
import { CARD_CLASS, DASHED_CARD_CLASS, SettingsSection } from "./SettingsSection";
import { PLUG_ICON } from "./sectionIcons";
import type { ManagedState } from "./useManaged";

export interface ConnectorsCardProps {
  data: ManagedOverview;
  connectors: ConnectorSummary[];
  act: ManagedState["act"];
}

type Mode =
  { kind: "list" } | { kind: "picker" } | { kind: "form"; preset: ConnectorPreset | null };

const EMPTY_NOTE =
  "None yet. Let agents look things up in Sentry, Jira and your other tools, without ever seeing the keys.";

export function ConnectorsCard({ data, connectors, act }: ConnectorsCardProps) {
  const canManage = data.can_manage;
  const [mode, setMode] = useState<Mode>({ kind: "list" });
  const hasConnectors = connectors.length > 0;
  const toList = () => setMode({ kind: "list" });
  const pick = (preset: ConnectorPreset | null) => setMode({ kind: "form", preset });

  return (
    <SettingsSection
      title="Connectors"
      icon={PLUG_ICON}
      count={connectors.length}
      action={
        canManage && mode.kind === "list" && hasConnectors ? (
          <button
            type="button"
            className={SECONDARY_BUTTON_CLASS}
            onClick={() => setMode({ kind: "picker" })}
          >
            Add connector
          </button>
        ) : undefined
      }
    >
      {mode.kind === "list" && !hasConnectors && (
        <>
          <p className={DASHED_CARD_CLASS}>{EMPTY_NOTE}</p>
          {canManage && (
            <div className="mt-3">
              <ServicePicker onPick={pick} />
            </div>
          )}
        </>
      )}
      {mode.kind === "picker" && canManage && (
        <div className={cx(CARD_CLASS, "p-4")}>
          <div className="mb-3 flex items-center justify-between gap-3">
            <h4 className="text-[14px] font-semibold text-ink">Pick a service to connect</h4>
            {hasConnectors && (
              <button type="button" className={TEXT_BUTTON_CLASS} onClick={toList}>
                Cancel
              </button>
            )}
          </div>
          <ServicePicker onPick={pick} />
        </div>
      )}
      {mode.kind === "form" && canManage && (
        <ConnectorSetup
          key={mode.preset?.id ?? "other"}
          preset={mode.preset}
          act={act}
          // Without connectors the list itself shows the picker.
          onBack={() => setMode(hasConnectors ? { kind: "picker" } : { kind: "list" })}
          onEnd={toList}
        />
      )}
      {hasConnectors && (
        <ul
          className={cx(CARD_CLASS, "divide-y divide-line", mode.kind !== "list" && "mt-3")}
          aria-label="Connectors"
        >
          {connectors.map((connector) => (
            <ConnectorRow
              key={connector.name}
              connector={connector}
              canManage={canManage}
              act={act}
            />
          ))}
        </ul>
      )}
    </SettingsSection>
  );
}

// --- the service picker ----------------------------------------------------------

function ServicePicker({ onPick }: { onPick: (preset: ConnectorPreset | null) => void }) {
  const tile =
    "flex flex-col items-center gap-2 rounded-xl border border-line bg-surface px-3 py-3 text-[13px] font-medium text-ink hover:bg-(--bg-hover)";
  return (
    <div role="group" aria-label="Service" className="grid grid-cols-2 gap-2 sm:grid-cols-4">
      {CONNECTOR_PRESETS.map((preset) => (
        <button key={preset.id} type="button" className={tile} onClick={() => onPick(preset)}>
          <BrandIcon brand={presetBrand(preset)} size={28} />
          {preset.label}
        </button>
      ))}
      <button type="button" className={tile} onClick={() => onPick(null)}>
        <BrandIcon size={28} />
        Other API
      </button>
    </div>
  );
}

const presetBrand = (preset: ConnectorPreset | null): Brand | null =>
  preset && isBrand(preset.id) ? preset.id : null;

// --- the connector form ----------------------------------------------------------

interface SetupProps {
  preset: ConnectorPreset | null;
  act: ManagedState["act"];
  onBack: () => void;
  onEnd: () => void;
}

const OTHER_HINT =
  "Any HTTPS API that takes a key. Agents reach it through ovela under the name you give it.";
const SIGN_IN_HINT =
  "Sign in to Notion in your browser and choose the pages agents may reach. Nothing has to be set up in the Notion workspace first.";
const SECRET_HINT = "Stored encrypted; agents never see it.";
const NAME_MAX = 32;

const AUTH_CHOICES: readonly { value: ConnectorAuth; label: string }[] = [
  { value: "bearer", label: "Bearer token" },
  { value: "header", label: "A named header" },
  { value: "basic", label: "Username and token" },
];

/** One connector being set up; keyed by its preset, so another preset starts afresh. */
function ConnectorSetup({ preset, act, onBack, onEnd }: SetupProps) {
  const [name, setName] = useState(preset?.id ?? "");
  const [url, setUrl] = useState(preset?.url ?? "");
  const [auth, setAuth] = useState<ConnectorAuth>(preset?.auth ?? "bearer");
  const [header, setHeader] = useState(preset?.header ?? "");
  const [username, setUsername] = useState("");
  const [secret, setSecret] = useState("");
  const [readOnly, setReadOnly] = useState(preset?.readOnly ?? true);
  const kind: DatabaseKind | undefined = preset?.kind;
  const [editable, setEditable] = useState(preset === null);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [signInAvailable, setSignInAvailable] = useState(false);
  const [useToken, setUseToken] = useState(false);

  const isNotion = preset?.id === "notion";
  useEffect(() => {
    if (!isNotion) return;
    let current = true;
    const space = EngineClient.getSession().space;
    void managedApi.notionSignInAvailable().then((available) => {
      if (current && EngineClient.getSession().space === space) setSignInAvailable(available);
    });
    return () => {
      current = false;
    };
  }, [isNotion]);

  const signInMode = isNotion && signInAvailable && !useToken;
  const fixedUrl = preset !== null && preset.url !== "";
  const label = preset?.label ?? "an API";
  const hint = signInMode ? SIGN_IN_HINT : (preset?.keyHint ?? OTHER_HINT);

  const typeName = (text: string) => setName(text.toLowerCase().slice(0, NAME_MAX));

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (busy || signInMode) return;
    const built = buildConnectorBody({
      name,
      url,
      auth,
      header,
      username,
      secret,
      readOnly,
      kind: kind ?? null,
    });
    if ("error" in built) {
      setError(built.error);
      return;
    }
    setError(null);
    setBusy(true);
    const ok = await act(
      () => managedApi.saveConnector(built.name, built.body),
      `${built.name} connected`,
    );
    setBusy(false);
    if (ok) onEnd();
  };

  const continueInBrowser = async () => {
    setError(null);
    setBusy(true);
    const answer = { address: "" };
    const ok = await act(async () => {
      answer.address = await managedApi.notionConnectUrl(readOnly);
    });
    setBusy(false);
    if (!ok) return;
    await openExternal(answer.address);
    onEnd();
  };

  return (
    <form className={cx(CARD_CLASS, "p-4")} onSubmit={(e) => void submit(e)} noValidate>
      <button
        type="button"
        className="mb-3 inline-flex items-center gap-1 text-[13px] text-(--text-secondary) hover:text-ink"
        onClick={onBack}
      >
        <Icon name="chevronLeft" size={14} />
        All services
      </button>
      <div className="mb-4 flex items-start gap-3">
        <BrandIcon brand={presetBrand(preset)} size={36} />
        <div className="min-w-0">
          <h4 className="text-[15px] font-semibold text-ink">Connect {label}</h4>
          <p className="mt-0.5 text-[13px] text-(--text-secondary)">{hint}</p>
        </div>
      </div>

      <div className="flex flex-col gap-3">
        {!signInMode && fixedUrl && !editable && (
          <p className="text-[13px] text-(--text-secondary)">
            Connects to <span className="font-medium text-ink">{shortUrl(url)}</span> as{" "}
            <span className="font-medium text-ink">{name}</span> ·{" "}
            <button
              type="button"
              className="font-medium text-ink underline underline-offset-2"
              onClick={() => setEditable(true)}
            >
              Edit
            </button>
          </p>
        )}

        {!signInMode && kind && (
          <>
            {editable && (
              <TextInput label="Name" value={name} placeholder={kind} onChange={typeName} />
            )}
            <TextInput
              label="Connection string"
              value={url}
              placeholder={preset?.urlPlaceholder ?? ""}
              onChange={setUrl}
            />
            <TextInput
              label="Database password"
              value={secret}
              secret
              onChange={setSecret}
              hint={SECRET_HINT}
            />
          </>
        )}

        {!signInMode && !kind && (
          <>
            {editable && (
              <TextInput label="Name" value={name} placeholder="sentry" onChange={typeName} />
            )}
            {(editable || !fixedUrl) && (
              <TextInput
                label="API URL"
                value={url}
                placeholder={preset?.urlPlaceholder ?? "https://api.example.com/v1"}
                onChange={setUrl}
              />
            )}
            {preset === null && <SelectInput label="Key goes in" value={auth} onChange={setAuth} />}
            {preset === null && auth === "header" && (
              <TextInput
                label="Header name"
                value={header}
                placeholder="X-Api-Key"
                onChange={setHeader}
              />
            )}
            {auth === "basic" && (
              <TextInput
                label="Username or email"
                value={username}
                placeholder="you@example.com"
                onChange={setUsername}
              />
            )}
            <TextInput
              label={auth === "basic" ? "API token" : "API key or token"}
              value={secret}
              secret
              onChange={setSecret}
              hint={SECRET_HINT}
            />
          </>
        )}

        <AccessChoice
          readOnly={readOnly}
          database={kind !== undefined}
          note={preset?.note}
          onChange={setReadOnly}
        />

        {error && (
          <p
            role="alert"
            className="rounded-lg border border-bad/30 bg-bad-wash px-3 py-2 text-[13px] text-bad"
          >
            {error}
          </p>
        )}

        <div className="flex flex-wrap items-center justify-end gap-2">
          <button type="button" className={TEXT_BUTTON_CLASS} onClick={onEnd}>
            Cancel
          </button>
          {signInMode ? (
            <>
              <button
                type="button"
                className={SECONDARY_BUTTON_CLASS}
                onClick={() => {
                  setError(null);
                  setUseToken(true);
                }}
              >
                Use a token instead
              </button>
              <button
                type="button"
                className={BRAND_BUTTON_CLASS}
                disabled={busy}
                onClick={() => void continueInBrowser()}
              >
                {busy ? "Opening…" : "Continue in browser"}
              </button>
            </>
          ) : (
            <button type="submit" className={BRAND_BUTTON_CLASS} disabled={busy}>
              {busy ? "Saving…" : "Add connector"}
            </button>
          )}
        </div>
      </div>
    </form>
  );
}

interface TextInputProps {
  label: string;
  value: string;
  placeholder?: string;
  secret?: boolean;
  hint?: ReactNode;
  onChange: (value: string) => void;
}

function TextInput({ label, value, placeholder, secret, hint, onChange }: TextInputProps) {
  const id = useId();
  return (
    <div>
      <label htmlFor={id} className={FIELD_LABEL_CLASS}>
        {label}
      </label>
      <input
        id={id}
        className={INPUT_CLASS}
        type={secret ? "password" : "text"}
        autoComplete={secret ? "new-password" : "off"}
        spellCheck={false}
        value={value}
        placeholder={placeholder}
        onChange={(e) => onChange(e.target.value)}
      />
      {hint && <p className="mt-1 text-xs text-ink-3">{hint}</p>}
    </div>
  );
}

function SelectInput(props: {
  label: string;
  value: ConnectorAuth;
  onChange: (value: ConnectorAuth) => void;
}) {
  const id = useId();
  return (
    <div>
      <label htmlFor={id} className={FIELD_LABEL_CLASS}>
        {props.label}
      </label>
      <select
        id={id}
        className={INPUT_CLASS}
        value={props.value}
        onChange={(e) => props.onChange(e.target.value as ConnectorAuth)}
      >
        {AUTH_CHOICES.map((choice) => (
          <option key={choice.value} value={choice.value}>
            {choice.label}
          </option>
        ))}
      </select>
    </div>
  );
}

function accessHint(readOnly: boolean, database: boolean, note: string | undefined): string {
  if (database) {
    return readOnly
      ? "Every query runs in a read-only transaction, even if this account can write."
      : "Agents can insert, update and delete whatever this account allows. ";
  }
  const tail = note ?? "";
  return readOnly ? tail : `Agents can do anything this key allows. ${tail}`;
}

function AccessChoice(props: {
  readOnly: boolean;
  database: boolean;
  note: string | undefined;
  onChange: (readOnly: boolean) => void;
}) {
  const hint = accessHint(props.readOnly, props.database, props.note);
  const option = (readOnly: boolean, text: string) => (
    <button
      type="button"
      aria-pressed={props.readOnly === readOnly}
      className={cx(
        "h-8 rounded-lg border px-3 text-[13px] font-medium",
        props.readOnly === readOnly
          ? "border-ink bg-surface text-ink"
          : "border-line text-ink-2 hover:bg-(--bg-hover)",
      )}
      onClick={() => props.onChange(readOnly)}
    >
      {text}
    </button>
  );
  return (
    <div role="group" aria-label="Access">
      <p className={FIELD_LABEL_CLASS}>Access</p>
      <div className="flex gap-2">
        {option(true, "Read only")}
        {option(false, "Read & write")}
      </div>
      {hint.trim() !== "" && (
        <p data-access-hint="" className="mt-1.5 text-xs text-(--text-secondary)">
          {hint}
        </p>
      )}
    </div>
  );
}

// --- a connector row -------------------------------------------------------------

const KIND_BRANDS: Record<string, Brand> = { postgres: "postgres", mysql: "mysql" };

function ConnectorRow(props: {
  connector: ConnectorSummary;
  canManage: boolean;
  act: ManagedState["act"];
}) {
  const { connector, canManage, act } = props;
  const [asking, setAsking] = useState(false);
  const [busy, setBusy] = useState(false);
  const brand =
    (connector.kind ? KIND_BRANDS[connector.kind] : undefined) ??
    detectBrand(connector.upstream_url);
  const type = brand ? brandLabel(brand) : "HTTP API";

  const remove = async () => {
    setBusy(true);
    const ok = await act(
      () => managedApi.removeConnector(connector.name),
      `${connector.name} removed`,
    );
    setBusy(false);
    if (ok) setAsking(false);
  };

  return (
    <li className="px-4 py-3" data-connector={connector.name}>
      <div className="flex items-center gap-3">
        <BrandIcon brand={brand} size={36} />
        <div className="min-w-0 flex-1">
          <p className="truncate text-[14px] font-medium text-ink">{connector.name}</p>
          <p className="truncate text-xs text-(--text-secondary)" title={connector.upstream_url}>
            {type} · {shortUrl(connector.upstream_url)}
          </p>
        </div>
        <span className="inline-flex shrink-0 items-center gap-1.5 text-xs text-ink-2">
          {!connector.read_only && <span aria-hidden className="size-1.5 rounded-full bg-warn" />}
          {connector.read_only ? "Read only" : "Read & write"}
        </span>
        {canManage && !asking && (
          <button
            type="button"
            aria-label={`Remove ${connector.name}`}
            className={TEXT_BUTTON_CLASS}
            onClick={() => setAsking(true)}
          >
            Remove
          </button>
        )}
      </div>
      {canManage && asking && (
        <div className="mt-3 flex flex-wrap items-center justify-end gap-2 rounded-lg bg-surface-2 px-3 py-2">
          <p className="mr-auto text-[13px] text-ink">
            Remove {connector.name}? Agents lose access right away, even mid-task.
          </p>
          <button
            type="button"
            className={TEXT_BUTTON_CLASS}
            disabled={busy}
            onClick={() => setAsking(false)}
          >
            Keep
          </button>
          <button
            type="button"
            className={DANGER_BUTTON_CLASS}
            disabled={busy}
            onClick={() => void remove()}
          >
            Remove
          </button>
        </div>
      )}
    </li>
  );
}
