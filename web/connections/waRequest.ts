// The one way the WhatsApp screens speak to the app backend's "/api/wa" area:
// JSON in and out through the signed-in fetch, and a refusal turned into a
// WaApiError that carries what the server said.

import { appFetch } from "../core/appFetch";
import { isObject } from "../core/jsonValues";

export class WaApiError extends Error {
  override readonly name = "WaApiError";

  constructor(
    readonly status: number,
    message: string,
    readonly code?: string,
  ) {
    super(message);
  }
}

const nonEmptyText = (value: unknown): value is string =>
  typeof value === "string" && value.trim() !== "";

/** The error a failed answer stands for, from its status and (parsed) body. */
export function waErrorFrom(status: number, body: unknown): WaApiError {
  const fields = isObject(body) ? body : {};
  const { message, error } = fields;
  if (nonEmptyText(message)) {
    return new WaApiError(status, message, nonEmptyText(error) ? error : undefined);
  }
  if (nonEmptyText(error)) return new WaApiError(status, error);
  return new WaApiError(status, `Request failed (${status})`);
}

async function readBody(response: Response): Promise<unknown> {
  try {
    return await response.json();
  } catch {
    return null;
  }
}

export async function waRequest<T = unknown>(
  path: string,
  init: RequestInit = {},
): Promise<T | undefined> {
  const headers = new Headers(init.headers);
  headers.set("Content-Type", "application/json");
  const response = await appFetch(path, { ...init, headers });
  if (!response.ok) throw waErrorFrom(response.status, await readBody(response));
  if (response.status === 204) return undefined;
  return (await response.json()) as T;
}
