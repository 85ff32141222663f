// Message search on the engine: the terms go up, the hits come back read
// field by field. A failing answer has already raised the engine client's
// error toast and gives no hits; network errors and aborts are thrown.

import { engineRequest } from "../core/engineClient";
import { jsonInit, pathSegment } from "../core/engineJson";
import { isObject } from "../core/jsonValues";
import { SEARCH_LIMIT, type SearchHit } from "./paletteRules";

/** One hit of the answer, or null when it does not read as one. */
export function readSearchHit(value: unknown): SearchHit | null {
  if (!isObject(value)) return null;
  const { room_id, global_index, sender, text } = value;
  if (typeof room_id !== "string" || typeof global_index !== "number") return null;
  return {
    room_id,
    global_index,
    sender: typeof sender === "string" ? sender : "",
    text: typeof text === "string" ? text : "",
    sender_kind: value.sender_kind,
    sender_name: value.sender_name,
  };
}

export async function searchMessages(
  space: string,
  terms: readonly string[],
  signal?: AbortSignal,
): Promise<SearchHit[]> {
  const res = await engineRequest(
    `/v1/spaces/${pathSegment(space)}/search`,
    jsonInit("POST", { terms, limit: SEARCH_LIMIT }, { signal }),
  );
  if (!res.ok) return [];
  const answer: unknown = await res.json();
  const results = isObject(answer) && Array.isArray(answer.results) ? answer.results : [];
  return results.map(readSearchHit).filter((hit): hit is SearchHit => hit !== null);
}
