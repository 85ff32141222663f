// How to set up the sender of one webhook route. A secret that create or
// rotate answered lives only in this panel's props while it is open: it is
// shown once and gone with "Done".

import { useState, type FormEvent } from "react";
import { Chip } from "../ui/Chip";
import { CodeBlock } from "../ui/CodeBlock";
import {
  BRAND_BUTTON_CLASS,
  FIELD_LABEL_CLASS,
  INPUT_CLASS,
  SECONDARY_BUTTON_CLASS,
} from "../ui/styleClasses";
import { CopyField } from "./CopyField";
import { HOOK_FORMAT_LABELS, isPastedSecretFormat, type HookFormat } from "./hookRouteRules";
import {
  SETUP_STEPS,
  setupTitle,
  signingSecretLabel,
  signingSecretPlaceholder,
} from "./hookRouteText";
import { buildSenderSample } from "./senderSample";

export interface SetupRoute {
  id: string;
  name: string;
  format: HookFormat;
  url: string;
  has_secret: boolean;
  enabled: boolean;
}

export interface HookSetupPanelProps {
  route: SetupRoute;
  secret?: string;
  afterRotate?: boolean;
  busy?: boolean;
  onPasteSecret: (secret: string) => void;
  onTurnOn: () => void;
  onDone: () => void;
}

export interface SigningSecretFormProps {
  format: HookFormat;
  submitLabel: string;
  busy?: boolean;
  onSubmit: (secret: string) => void;
  onCancel?: () => void;
}

export function SigningSecretForm({
  format,
  submitLabel,
  busy,
  onSubmit,
  onCancel,
}: SigningSecretFormProps) {
  const [value, setValue] = useState("");
  const trimmed = value.trim();
  const submit = (e: FormEvent) => {
    e.preventDefault();
    if (trimmed && !busy) onSubmit(trimmed);
  };
  const id = `signing-secret-${format}`;
  return (
    <form onSubmit={submit} className="flex flex-col gap-2">
      <label htmlFor={id} className={FIELD_LABEL_CLASS}>
        {signingSecretLabel(format)}
      </label>
      <input
        id={id}
        type="password"
        autoComplete="off"
        className={INPUT_CLASS}
        placeholder={signingSecretPlaceholder(format)}
        value={value}
        onChange={(e) => setValue(e.target.value)}
      />
      <div className="flex gap-2">
        <button type="submit" className={BRAND_BUTTON_CLASS} disabled={!trimmed || busy}>
          {submitLabel}
        </button>
        {onCancel && (
          <button type="button" className={SECONDARY_BUTTON_CLASS} onClick={onCancel}>
            Cancel
          </button>
        )}
      </div>
    </form>
  );
}

export function HookSetupPanel({
  route,
  secret,
  afterRotate = false,
  busy,
  onPasteSecret,
  onTurnOn,
  onDone,
}: HookSetupPanelProps) {
  const pasted = isPastedSecretFormat(route.format);
  const label = HOOK_FORMAT_LABELS[route.format];
  return (
    <section
      aria-label={`Set up ${route.name}`}
      className="flex flex-col gap-3 rounded-xl border border-line p-4"
    >
      <h3 className="text-sm font-semibold">{setupTitle(route.name, route, afterRotate)}</h3>
      {secret !== undefined && (
        <p className="text-[13px]">
          {"Copy the secret now: it is not shown again."}
          {afterRotate && " The old one has stopped working."}
        </p>
      )}
      {pasted && !route.has_secret && (
        <>
          <p className="text-[13px]">{`It stays off until ${label}'s signing secret is pasted.`}</p>
          <Chip tone="warn">Needs secret</Chip>
        </>
      )}
      <CopyField label="URL" value={route.url} />
      {secret !== undefined && <CopyField label="Secret" value={secret} />}
      {route.format === "ovela" && (
        <CodeBlock title="terminal" code={buildSenderSample(route.url)} />
      )}
      {!afterRotate && (
        <ol className="list-decimal pl-5 text-[13px]">
          {SETUP_STEPS[route.format].map((step) => (
            <li key={step}>{step}</li>
          ))}
        </ol>
      )}
      {pasted && !route.has_secret && (
        <SigningSecretForm
          format={route.format}
          submitLabel="Save secret"
          busy={busy}
          onSubmit={onPasteSecret}
        />
      )}
      {route.has_secret && !route.enabled && (
        <div className="flex items-center gap-2 text-[13px]">
          <span>{`${route.name} is off.`}</span>
          <button
            type="button"
            className={SECONDARY_BUTTON_CLASS}
            disabled={busy}
            onClick={onTurnOn}
          >
            Turn on
          </button>
        </div>
      )}
      <div>
        <button type="button" className={BRAND_BUTTON_CLASS} onClick={onDone}>
          Done
        </button>
      </div>
    </section>
  );
}
