// JSON over the engine client: parsed answers, or an ApiError for every
// non-2xx answer (after the client's error toast, unless the call is silent).

import { ApiError, errorMessageOf, readJsonCopy } from "./apiError";
import { engineRequest, type EngineRequestOptions } from "./engineClient";

/** The parsed JSON answer; undefined for 204 or an empty body. */
export async function engineJson<T = unknown>(
  path: string,
  init?: EngineRequestOptions,
): Promise<T | undefined> {
  const res = await engineRequest(path, init);
  if (!res.ok) throw new ApiError(res.status, errorMessageOf(await readJsonCopy(res), res.status));
  if (res.status === 204) return undefined;
  const text = await res.text();
  return text === "" ? undefined : (JSON.parse(text) as T);
}

/** A request init with a JSON body; `extra`'s own headers win over the content type. */
export function jsonInit(
  method: string,
  body?: unknown,
  extra: EngineRequestOptions = {},
): EngineRequestOptions {
  const headers = new Headers({ "Content-Type": "application/json" });
  new Headers(extra.headers).forEach((value, name) => headers.set(name, value));
  const init: EngineRequestOptions = { ...extra, method, headers };
  if (body !== undefined) init.body = JSON.stringify(body);
  return init;
}

/** Swaps the bare "Error <status>" text of an ApiError for a friendlier one. */
export function withFriendlyMessage(error: unknown, text: string): unknown {
  if (error instanceof ApiError && /^Error \d+$/.test(error.message)) {
    return new ApiError(error.status, text);
  }
  return error;
}

/** A path segment from an id: encoded, so no id can change which request is sent. */
export function pathSegment(id: string | number): string {
  return encodeURIComponent(String(id));
}
