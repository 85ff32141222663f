// The app-backend calls of a bot's token: create a self-hosted bot,
// regenerate a token, revoke it, delete the agent. The agent id is encoded
// into its path segment, so an id holding "?", "#" or "/" cannot change
// which request is sent.

import { appFetch } from "../core/appFetch";
import { pathSegment } from "../core/engineJson";

export function agentTokenPath(agentId: string): string {
  return `/api/agents/${pathSegment(agentId)}`;
}

export function agentDeletePath(agentId: string): string {
  return `${agentTokenPath(agentId)}?action=delete`;
}

export type TokenAnswer<T> = { ok: true; value: T } | { ok: false; error: string | null };

function record(body: unknown): Record<string, unknown> {
  return body && typeof body === "object" ? (body as Record<string, unknown>) : {};
}

function text(value: unknown): string | null {
  return typeof value === "string" && value !== "" ? value : null;
}

async function readBody(res: Response, strict: boolean): Promise<Record<string, unknown>> {
  if (!strict) return record(await res.json().catch(() => null));
  return record(await res.json());
}

const JSON_HEADERS = { "Content-Type": "application/json" };

/** Throws only when there is no answer (or, where said, no readable one). */
async function send<T>(
  path: string,
  init: RequestInit,
  read: (body: Record<string, unknown>) => T | null,
  strict = true,
): Promise<TokenAnswer<T>> {
  const res = await appFetch(path, init);
  const body = await readBody(res, strict && res.ok);
  if (!res.ok) return { ok: false, error: text(body.error) };
  const value = read(body);
  if (value === null) throw new Error("unreadable answer");
  return { ok: true, value };
}

export interface CreatedBot {
  agent_id: string;
  token: string;
  key_id: string | null;
}

export function createBot(name: string, username: string): Promise<TokenAnswer<CreatedBot>> {
  const body: Record<string, string> = { name, agent_type: "bot" };
  if (username !== "") body.username = username;
  return send(
    "/api/agents",
    { method: "POST", headers: JSON_HEADERS, body: JSON.stringify(body) },
    (answer) => {
      const agentId = text(answer.agent_id);
      const token = text(answer.token);
      if (agentId === null || token === null) return null;
      return { agent_id: agentId, token, key_id: text(answer.key_id) };
    },
  );
}

export function regenerateToken(agentId: string): Promise<TokenAnswer<string>> {
  return send(
    agentTokenPath(agentId),
    { method: "POST", headers: JSON_HEADERS, body: JSON.stringify({ action: "regenerate" }) },
    (answer) => text(answer.token),
  );
}

export function revokeAgent(agentId: string): Promise<TokenAnswer<true>> {
  return send(agentTokenPath(agentId), { method: "DELETE" }, () => true, false);
}

export function deleteAgent(agentId: string): Promise<TokenAnswer<true>> {
  return send(agentDeletePath(agentId), { method: "DELETE" }, () => true, false);
}
