// The WhatsApp numbers of a space on the app backend ("/api/wa/accounts").
// Meta's tokens are write-only: they go in request bodies and no answer
// carries them back. Records are read here, at the edge.

import { isObject, isText } from "../core/jsonValues";
import type { WaAccountCreate, WaAccountUpdate } from "./waNumberRules";
import { WaApiError, waRequest } from "./waRequest";

export interface WhatsAppAccount {
  id: string;
  waba_phone_id: string;
  waba_id?: string;
  cs_agent_id: string;
  staff_ids: string[];
  webhook_url: string;
  updated_at: string;
  /** The last reply that was not delivered. */
  last_error?: { at: number | string | null; message: string };
  bridge_agent_id?: string;
}

function readLastError(value: unknown): WhatsAppAccount["last_error"] {
  if (!isObject(value) || !isText(value.message) || value.message === "") return undefined;
  const at = typeof value.at === "number" || isText(value.at) ? value.at : null;
  return { at, message: value.message };
}

export function readWhatsAppAccount(value: unknown): WhatsAppAccount | null {
  if (!isObject(value) || !isText(value.id) || !isText(value.waba_phone_id)) return null;
  const lastError = readLastError(value.last_error);
  return {
    id: value.id,
    waba_phone_id: value.waba_phone_id,
    ...(isText(value.waba_id) && value.waba_id ? { waba_id: value.waba_id } : {}),
    cs_agent_id: isText(value.cs_agent_id) ? value.cs_agent_id : "",
    staff_ids: Array.isArray(value.staff_ids) ? value.staff_ids.filter(isText) : [],
    webhook_url: isText(value.webhook_url) ? value.webhook_url : "",
    updated_at: isText(value.updated_at) ? value.updated_at : "",
    ...(lastError ? { last_error: lastError } : {}),
    ...(isText(value.bridge_agent_id) ? { bridge_agent_id: value.bridge_agent_id } : {}),
  };
}

export const WA_ACCOUNTS_PATH = "/api/wa/accounts";

const pathOf = (id: string) => `${WA_ACCOUNTS_PATH}/${encodeURIComponent(id)}`;

function accountOf(answer: unknown): WhatsAppAccount {
  const account = isObject(answer) ? readWhatsAppAccount(answer.account) : null;
  if (!account) throw new WaApiError(200, "Request failed (200)");
  return account;
}

export const waAccountsApi = {
  async list(): Promise<WhatsAppAccount[]> {
    const answer = await waRequest(WA_ACCOUNTS_PATH);
    const list = isObject(answer) && Array.isArray(answer.accounts) ? answer.accounts : [];
    return list.map(readWhatsAppAccount).filter((a): a is WhatsAppAccount => a !== null);
  },
  async create(body: WaAccountCreate): Promise<WhatsAppAccount> {
    return accountOf(
      await waRequest(WA_ACCOUNTS_PATH, { method: "POST", body: JSON.stringify(body) }),
    );
  },
  /** Sends only the changed fields. */
  async update(id: string, changes: WaAccountUpdate): Promise<WhatsAppAccount> {
    return accountOf(
      await waRequest(pathOf(id), { method: "PATCH", body: JSON.stringify(changes) }),
    );
  },
  /** An account that is already gone counts as removed. */
  async remove(id: string): Promise<void> {
    try {
      await waRequest(pathOf(id), { method: "DELETE" });
    } catch (e) {
      if (e instanceof WaApiError && e.status === 404) return;
      throw e;
    }
  },
};
