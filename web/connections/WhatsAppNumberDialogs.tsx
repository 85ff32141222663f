// The connect and edit dialogs of a WhatsApp number. Meta's tokens are
// password fields whose text stays in the dialog's state; the verify token
// is generated here and shown in monospace so it can be pasted in Meta.

import { useState, type ReactNode } from "react";
import { FormDialog } from "../ui/Dialog";
import { cx, FIELD_LABEL_CLASS, INPUT_CLASS, TEXT_BUTTON_CLASS } from "../ui/styleClasses";
import type { WhatsAppAccount } from "./waAccountsApi";
import { generateVerifyToken } from "./generateVerifyToken";
import {
  buildNumberUpdate,
  csAgentOptions,
  digitsOnly,
  MAX_WA_STAFF,
  memberName,
  staffOptions,
  staleStaff,
  validateNewNumber,
  withCsAgent,
  type WaAccountCreate,
  type WaAccountUpdate,
  type WaMember,
  type WaTokens,
} from "./waNumberRules";

const HINT_CLASS = "mt-1 text-[12px] font-normal text-(--text-secondary)";

function Labelled({
  label,
  extra,
  hint,
  children,
}: {
  label: string;
  extra?: string;
  hint?: ReactNode;
  children: ReactNode;
}) {
  return (
    <label className={FIELD_LABEL_CLASS}>
      {label}
      {extra && <span className="ml-1 font-normal text-ink-3">{extra}</span>}
      {children}
      {hint && <span className={cx("block", HINT_CLASS)}>{hint}</span>}
    </label>
  );
}

function IdField(props: {
  label: string;
  extra?: string;
  hint?: string;
  value: string;
  onChange: (v: string) => void;
}) {
  return (
    <Labelled label={props.label} extra={props.extra} hint={props.hint}>
      <input
        className={cx(INPUT_CLASS, "font-mono")}
        inputMode="numeric"
        autoComplete="off"
        placeholder="From WhatsApp → API setup"
        value={props.value}
        onChange={(e) => props.onChange(digitsOnly(e.target.value))}
      />
    </Labelled>
  );
}

function SecretField(props: {
  label: string;
  placeholder: string;
  value: string;
  onChange: (v: string) => void;
}) {
  return (
    <Labelled label={props.label}>
      <input
        type="password"
        className={INPUT_CLASS}
        autoComplete="off"
        placeholder={props.placeholder}
        value={props.value}
        onChange={(e) => props.onChange(e.target.value)}
      />
    </Labelled>
  );
}

function VerifyTokenField(props: {
  value: string;
  placeholder?: string;
  hint: string;
  onChange: (v: string) => void;
}) {
  return (
    <div>
      <label className={FIELD_LABEL_CLASS}>
        Verify token
        <span className="flex items-center gap-2">
          <input
            className={cx(INPUT_CLASS, "font-mono")}
            autoComplete="off"
            spellCheck={false}
            placeholder={props.placeholder}
            value={props.value}
            onChange={(e) => props.onChange(e.target.value)}
          />
        </span>
      </label>
      <div className="mt-1 flex items-center justify-between gap-2">
        <span className={HINT_CLASS}>{props.hint}</span>
        <button
          type="button"
          className={TEXT_BUTTON_CLASS}
          onClick={() => props.onChange(generateVerifyToken())}
        >
          New
        </button>
      </div>
    </div>
  );
}

/** Meta's three tokens: two password fields and the verify token. */
function TokenFields({
  tokens,
  set,
  placeholders: [access, secret, verify],
  verifyHint,
}: {
  tokens: WaTokens;
  set: (patch: Partial<WaTokens>) => void;
  placeholders: [string, string, string?];
  verifyHint: string;
}) {
  return (
    <>
      <SecretField
        label="Access token"
        placeholder={access}
        value={tokens.accessToken}
        onChange={(accessToken) => set({ accessToken })}
      />
      <SecretField
        label="App secret"
        placeholder={secret}
        value={tokens.appSecret}
        onChange={(appSecret) => set({ appSecret })}
      />
      <VerifyTokenField
        value={tokens.verifyToken}
        placeholder={verify}
        hint={verifyHint}
        onChange={(verifyToken) => set({ verifyToken })}
      />
    </>
  );
}

interface PeopleProps {
  /** The members that may be offered. */
  offered: readonly WaMember[];
  /** Every member, to name picks that are no longer offered. */
  members: readonly WaMember[];
  csAgentId: string;
  staffIds: readonly string[];
  onCsAgent: (id: string) => void;
  onStaff: (ids: string[]) => void;
  csHint?: ReactNode;
}

function CsAgentSelect({ offered, members, csAgentId, onCsAgent, csHint }: PeopleProps) {
  const options = csAgentOptions(offered);
  const stale = csAgentId !== "" && !options.some((m) => m.agent_id === csAgentId);
  return (
    <Labelled label="CS agent" hint={csHint}>
      <select className={INPUT_CLASS} value={csAgentId} onChange={(e) => onCsAgent(e.target.value)}>
        {csAgentId === "" && <option value="">Pick the agent that answers</option>}
        {stale && (
          <option value={csAgentId}>
            {`${memberName(csAgentId, members)} (no longer available)`}
          </option>
        )}
        {options.map((m) => (
          <option key={m.agent_id} value={m.agent_id}>
            {m.name}
          </option>
        ))}
      </select>
    </Labelled>
  );
}

function StaffPicker({ offered, members, csAgentId, staffIds, onStaff }: PeopleProps) {
  const stale = staleStaff(staffIds, offered);
  const options = staffOptions(offered, csAgentId);
  const full = staffIds.length >= MAX_WA_STAFF;
  const toggle = (id: string) =>
    onStaff(staffIds.includes(id) ? staffIds.filter((s) => s !== id) : [...staffIds, id]);
  const row = (id: string, name: string, gone: boolean) => {
    const picked = staffIds.includes(id);
    return (
      <label key={id} className="flex items-center gap-2 text-[13px] text-ink">
        <input
          type="checkbox"
          checked={picked}
          disabled={!picked && full}
          onChange={() => toggle(id)}
        />
        {name}
        {gone && <span className="text-ink-3">no longer available</span>}
      </label>
    );
  };
  return (
    <fieldset>
      <legend className={FIELD_LABEL_CLASS}>
        Staff
        <span className="ml-1 font-normal text-ink-3">
          {`· ${staffIds.length}/${MAX_WA_STAFF}, join every new chat`}
        </span>
      </legend>
      <div className="flex max-h-48 flex-col gap-1.5 overflow-y-auto">
        {stale.length === 0 && options.length === 0 ? (
          <span className="text-[13px] text-(--text-secondary)">None to pick</span>
        ) : (
          <>
            {stale.map((id) => row(id, memberName(id, members), true))}
            {options.map((m) => row(m.agent_id, m.name, false))}
          </>
        )}
      </div>
    </fieldset>
  );
}

const Problem = ({ text }: { text: string | null }) =>
  text ? (
    <p role="alert" className="text-[13px] text-bad">
      {text}
    </p>
  ) : null;

export interface ConnectNumberDialogProps {
  offered: readonly WaMember[];
  members: readonly WaMember[];
  busy: boolean;
  onSubmit: (body: WaAccountCreate) => void;
  onCancel: () => void;
}

export function ConnectNumberDialog({
  offered,
  members,
  busy,
  onSubmit,
  onCancel,
}: ConnectNumberDialogProps) {
  const [form, setForm] = useState(() => ({
    wabaPhoneId: "",
    wabaId: "",
    accessToken: "",
    appSecret: "",
    verifyToken: generateVerifyToken(),
    csAgentId: "",
    staffIds: [] as string[],
  }));
  const [problem, setProblem] = useState<string | null>(null);
  const set = (patch: Partial<typeof form>) => setForm((f) => ({ ...f, ...patch }));
  const people = peopleProps(offered, members, form, setForm);
  return (
    <FormDialog
      title="Connect WhatsApp number"
      submitLabel="Connect"
      busyLabel="Connecting…"
      busy={busy}
      onCancel={onCancel}
      onSubmit={() => {
        const check = validateNewNumber(form);
        if (!check.ok) return setProblem(check.problem);
        setProblem(null);
        onSubmit(check.value);
      }}
    >
      <IdField
        label="Phone number ID"
        value={form.wabaPhoneId}
        onChange={(wabaPhoneId) => set({ wabaPhoneId })}
      />
      <IdField
        label="WhatsApp Business Account ID"
        extra="· optional"
        hint="Fill it in so ovela also subscribes the app to it (subscribed_apps) and checks that it took."
        value={form.wabaId}
        onChange={(wabaId) => set({ wabaId })}
      />
      <TokenFields
        tokens={form}
        set={set}
        placeholders={["System user token", "App settings → Basic"]}
        verifyHint="Made for you; paste the same one in Meta."
      />
      <CsAgentSelect {...people} />
      <StaffPicker {...people} />
      <Problem text={problem} />
    </FormDialog>
  );
}

/** The CS agent and staff controls over a form's two fields. */
function peopleProps<F extends { csAgentId: string; staffIds: string[] }>(
  offered: readonly WaMember[],
  members: readonly WaMember[],
  form: F,
  setForm: (update: (f: F) => F) => void,
  csHint?: ReactNode,
): PeopleProps {
  return {
    offered,
    members,
    csAgentId: form.csAgentId,
    staffIds: form.staffIds,
    onCsAgent: (id) => setForm((f) => withCsAgent(f, id)),
    onStaff: (staffIds) => setForm((f) => ({ ...f, staffIds })),
    csHint,
  };
}

export interface EditNumberDialogProps {
  account: WhatsAppAccount;
  offered: readonly WaMember[];
  members: readonly WaMember[];
  busy: boolean;
  /** Called with what changed; an empty change closes the dialog without a request. */
  onSubmit: (changes: WaAccountUpdate) => void;
  onCancel: () => void;
}

export function EditNumberDialog({
  account,
  offered,
  members,
  busy,
  onSubmit,
  onCancel,
}: EditNumberDialogProps) {
  const [form, setForm] = useState(() => ({
    accessToken: "",
    appSecret: "",
    verifyToken: "",
    csAgentId: account.cs_agent_id,
    staffIds: [...account.staff_ids],
  }));
  const [problem, setProblem] = useState<string | null>(null);
  const set = (patch: Partial<typeof form>) => setForm((f) => ({ ...f, ...patch }));
  const csHint =
    form.csAgentId !== account.cs_agent_id
      ? `Answers new chats now, and joins an existing chat when that customer next writes. ${memberName(
          account.cs_agent_id,
          members,
        )} stays in the chats it's in.`
      : undefined;
  const people = peopleProps(offered, members, form, setForm, csHint);
  return (
    <FormDialog
      title={`Edit ${account.waba_phone_id}`}
      submitLabel="Save"
      busyLabel="Saving…"
      busy={busy}
      onCancel={onCancel}
      onSubmit={() => {
        const check = buildNumberUpdate(account, form);
        if (!check.ok) return setProblem(check.problem);
        setProblem(null);
        if (Object.keys(check.value).length === 0) return onCancel();
        onSubmit(check.value);
      }}
    >
      <CsAgentSelect {...people} />
      <p className="text-[13px] text-(--text-secondary)">
        Leave a token empty to keep the one saved.
      </p>
      <TokenFields
        tokens={form}
        set={set}
        placeholders={["Unchanged", "Unchanged", "Unchanged"]}
        verifyHint="A new one is shown again after saving, to paste in Meta."
      />
      <StaffPicker {...people} />
      <p className="text-[13px] text-(--text-secondary)">
        New staff join chats that start from now on.
      </p>
      <Problem text={problem} />
    </FormDialog>
  );
}
