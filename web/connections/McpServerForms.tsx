// The two forms of the MCP servers section: adding a server and editing its
// connection. A typed secret lives only in the form's state, which goes when
// the form closes.

import { useState, type FormEvent, type ReactNode } from "react";
import {
  BRAND_BUTTON_CLASS,
  cx,
  FIELD_LABEL_CLASS,
  INPUT_CLASS,
  TEXT_BUTTON_CLASS,
} from "../ui/styleClasses";
import { CARD_CLASS } from "../agents/SettingsSection";
import type { McpServer } from "./mcpServersApi";
import {
  checkMcpAddForm,
  checkMcpConnectionEdit,
  type McpConnectionUpdate,
  type McpCreateBody,
} from "./mcpServerRules";

interface TextFieldProps {
  label: string;
  optional?: boolean;
  value: string;
  onChange: (value: string) => void;
  placeholder?: string;
  secret?: boolean;
  mono?: boolean;
  disabled?: boolean;
}

function TextField({ label, optional, value, onChange, secret, mono, ...rest }: TextFieldProps) {
  return (
    <label className={FIELD_LABEL_CLASS}>
      {label}
      {optional && <span className="ml-1 font-normal text-ink-3">(optional)</span>}
      <input
        {...rest}
        type={secret ? "password" : "text"}
        className={cx(INPUT_CLASS, mono && "font-mono")}
        autoComplete="off"
        value={value}
        onChange={(e) => onChange(e.target.value)}
      />
    </label>
  );
}

const HeaderField = (props: Pick<TextFieldProps, "value" | "onChange">) => (
  <TextField label="Header name" optional placeholder="Authorization" {...props} />
);

function FormFoot({
  problem,
  onCancel,
  submit,
  disabled,
  children,
}: {
  problem: string | null;
  onCancel: () => void;
  submit: string;
  disabled: boolean;
  children?: ReactNode;
}) {
  return (
    <>
      {problem && (
        <p role="alert" className="text-[13px] text-bad">
          {problem}
        </p>
      )}
      {children}
      <div className="flex justify-end gap-2">
        <button type="button" className={TEXT_BUTTON_CLASS} onClick={onCancel}>
          Cancel
        </button>
        <button type="submit" className={BRAND_BUTTON_CLASS} disabled={disabled}>
          {submit}
        </button>
      </div>
    </>
  );
}

const FORM_CLASS = cx(CARD_CLASS, "flex flex-col gap-3 p-4");

export interface McpAddFormProps {
  busy: boolean;
  onSubmit: (body: McpCreateBody) => void;
  onCancel: () => void;
}

export function McpAddForm({ busy, onSubmit, onCancel }: McpAddFormProps) {
  const [name, setName] = useState("");
  const [url, setUrl] = useState("");
  const [authHeader, setAuthHeader] = useState("");
  const [authSecret, setAuthSecret] = useState("");
  const [problem, setProblem] = useState<string | null>(null);
  const submit = (e: FormEvent) => {
    e.preventDefault();
    const check = checkMcpAddForm({ name, url, authHeader, authSecret });
    if (!check.ok) return setProblem(check.problem);
    setProblem(null);
    onSubmit(check.body);
  };
  return (
    <form noValidate onSubmit={submit} className={cx(FORM_CLASS, "mb-3")}>
      <div>
        <h4 className="text-[14px] font-semibold text-ink">Add an MCP server</h4>
        <p className="text-[13px] text-(--text-secondary)">
          A remote server over HTTPS. Agents reach it through ovela and never see the secret.
        </p>
      </div>
      <TextField
        label="Name"
        mono
        placeholder="firecrawl"
        value={name}
        onChange={(v) => setName(v.toLowerCase())}
      />
      <TextField
        label="URL"
        placeholder="https://mcp.example.com/mcp"
        value={url}
        onChange={setUrl}
      />
      <HeaderField value={authHeader} onChange={setAuthHeader} />
      <TextField
        label="Secret"
        optional
        secret
        placeholder="Bearer sk-live-…"
        value={authSecret}
        onChange={setAuthSecret}
      />
      <FormFoot
        problem={problem}
        onCancel={onCancel}
        submit={busy ? "Adding…" : "Add server"}
        disabled={busy || !name.trim() || !url.trim()}
      />
    </form>
  );
}

export interface McpConnectionFormProps {
  server: McpServer;
  busy: boolean;
  /** Called with what changed; an empty change closes the form without a request. */
  onSubmit: (changes: McpConnectionUpdate) => void;
  onCancel: () => void;
}

export function McpConnectionForm({ server, busy, onSubmit, onCancel }: McpConnectionFormProps) {
  const [url, setUrl] = useState(server.url);
  const [authHeader, setAuthHeader] = useState(server.auth_header ?? "");
  const [newSecret, setNewSecret] = useState("");
  const [removeSecret, setRemoveSecret] = useState(false);
  const [problem, setProblem] = useState<string | null>(null);
  const submit = (e: FormEvent) => {
    e.preventDefault();
    const check = checkMcpConnectionEdit(server, { url, authHeader, newSecret, removeSecret });
    if (!check.ok) return setProblem(check.problem);
    setProblem(null);
    if (Object.keys(check.changes).length === 0) return onCancel();
    onSubmit(check.changes);
  };
  return (
    <form noValidate onSubmit={submit} className={FORM_CLASS}>
      <h4 className="text-[14px] font-semibold text-ink">Connection</h4>
      <TextField label="URL" value={url} onChange={setUrl} />
      <HeaderField value={authHeader} onChange={setAuthHeader} />
      <TextField
        label="Secret"
        optional
        secret
        placeholder={server.has_secret ? "Saved · type to replace" : "None"}
        disabled={removeSecret}
        value={newSecret}
        onChange={setNewSecret}
      />
      {server.has_secret && (
        <label className="flex items-center gap-2 text-[13px] text-ink">
          <input
            type="checkbox"
            checked={removeSecret}
            onChange={(e) => {
              setRemoveSecret(e.target.checked);
              if (e.target.checked) setNewSecret("");
            }}
          />
          Remove the saved secret
        </label>
      )}
      <FormFoot
        problem={problem}
        onCancel={onCancel}
        submit={busy ? "Saving…" : "Save"}
        disabled={busy}
      >
        <p className="text-[12px] text-(--text-secondary)">
          Changing the URL or secret refreshes the tools; any that changed turn off.
        </p>
      </FormFoot>
    </form>
  );
}
