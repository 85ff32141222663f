// The engine's skill-set and mandate calls, the app backend's mandate
// policy, and the revision-checked save of a set.

import { ApiError, errorMessageOf, readJsonCopy } from "../core/apiError";
import { appFetch } from "../core/appFetch";
import { engineRequest, type EngineRequestOptions } from "../core/engineClient";
import { engineJson, jsonInit, pathSegment as seg } from "../core/engineJson";
import { isNumber, isObject } from "../core/jsonValues";
import { listOf } from "../core/mandateSummaries";
import {
  normaliseHandle,
  normaliseSkillRefs,
  readSkillSet,
  readSkillSetAgent,
  readSkillSetRevision,
  type ResolvedMandate,
  type SkillSet,
  type SkillSetAgent,
  type SkillSetDraft,
  type SkillSetRevision,
} from "./skillSetRules";

export { listAgentSkillSets, listAllAgentSkillSets } from "../core/mandateSummaries";

const setsPath = (space: string) => `/v1/spaces/${seg(space)}/skill-sets`;
const setPath = (space: string, set: string) => `${setsPath(space)}/${seg(set)}`;
const agentPath = (space: string, agent: string) => `/v1/spaces/${seg(space)}/agents/${seg(agent)}`;

const readList = <T>(answer: unknown, key: string, read: (v: unknown) => T | null): T[] =>
  listOf(answer, key)
    .map(read)
    .filter((x): x is T => x !== null);

export async function listSkillSets(
  space: string,
  filter: { status?: string } = {},
  opts?: EngineRequestOptions,
): Promise<SkillSet[]> {
  const query = filter.status ? `?${new URLSearchParams({ status: filter.status })}` : "";
  return readList(await engineJson(`${setsPath(space)}${query}`, opts), "skill_sets", readSkillSet);
}

export async function getSkillSet(
  space: string,
  set: string,
  opts?: EngineRequestOptions,
): Promise<SkillSet> {
  const read = readSkillSet(await engineJson(setPath(space, set), opts));
  if (!read) throw new ApiError(500, "Unexpected skill set response");
  return read;
}

export function createSkillSet(
  space: string,
  body: Record<string, unknown>,
  opts?: EngineRequestOptions,
): Promise<unknown> {
  return engineJson(setsPath(space), jsonInit("POST", body, opts));
}

export interface SkillSetPatch {
  name: string;
  description: string;
  handle: string;
  status: string;
  skills: ReturnType<typeof normaliseSkillRefs>;
  /** The revision the change was made on; the engine refuses it when the set moved on. */
  base_revision?: number;
}

export async function updateSkillSet(
  space: string,
  set: string,
  body: SkillSetPatch,
  opts?: EngineRequestOptions,
): Promise<SkillSet | null> {
  return readSkillSet(await engineJson(setPath(space, set), jsonInit("PATCH", body, opts)));
}

export async function deleteSkillSet(
  space: string,
  set: string,
  opts?: EngineRequestOptions,
): Promise<void> {
  await engineJson(setPath(space, set), { ...opts, method: "DELETE" });
}

export async function listSkillSetRevisions(
  space: string,
  set: string,
  opts?: EngineRequestOptions,
): Promise<SkillSetRevision[]> {
  const answer = await engineJson(`${setPath(space, set)}/revisions`, opts);
  return readList(answer, "revisions", readSkillSetRevision);
}

export async function attachSkillSet(
  space: string,
  set: string,
  agent: string,
  body: Record<string, unknown> = {},
  opts?: EngineRequestOptions,
): Promise<void> {
  await engineJson(`${setPath(space, set)}/agents/${seg(agent)}`, jsonInit("PUT", body, opts));
}

export async function detachSkillSet(
  space: string,
  set: string,
  agent: string,
  opts?: EngineRequestOptions,
): Promise<void> {
  await engineJson(`${setPath(space, set)}/agents/${seg(agent)}`, { ...opts, method: "DELETE" });
}

export async function listSkillSetAgents(
  space: string,
  set: string,
  opts?: EngineRequestOptions,
): Promise<SkillSetAgent[]> {
  return readList(
    await engineJson(`${setPath(space, set)}/agents`, opts),
    "agents",
    readSkillSetAgent,
  );
}

export async function orderAgentSkillSets(
  space: string,
  agent: string,
  setIds: readonly string[],
  opts?: EngineRequestOptions,
): Promise<void> {
  await engineJson(`${agentPath(space, agent)}/skill-sets/order`, jsonInit("PUT", setIds, opts));
}

export interface MandateAnswer {
  mandate: ResolvedMandate | null;
  etag: string | null;
  notModified: boolean;
}

/** The resolved mandate, revalidated with the caller's last token (304: not modified). */
export async function getMandate(
  space: string,
  agent: string,
  { etag }: { etag?: string | null } = {},
  opts: EngineRequestOptions = {},
): Promise<MandateAnswer> {
  const headers = new Headers(opts.headers);
  if (etag) headers.set("If-None-Match", etag);
  const res = await engineRequest(`${agentPath(space, agent)}/mandate`, {
    silent: true,
    ...opts,
    headers,
  });
  if (res.status === 304) return { mandate: null, etag: etag ?? null, notModified: true };
  if (!res.ok) throw new ApiError(res.status, errorMessageOf(await readJsonCopy(res), res.status));
  const mandate = (await res.json()) as ResolvedMandate;
  const hash = isObject(mandate) && typeof mandate.hash === "string" ? mandate.hash : null;
  return { mandate, etag: res.headers.get("ETag") ?? hash, notModified: false };
}

export const MANDATE_POLICY_PENDING =
  "Changing the mandate policy needs the app-backend proxy, which is not deployed yet.";

/** The app backend has no mandate-policy route yet (404, 405 or 501). */
export class MandatePolicyPendingError extends ApiError {
  constructor(status: number) {
    super(status, MANDATE_POLICY_PENDING);
    Object.defineProperty(this, "name", { value: "MandatePolicyPendingError" });
  }
}

export interface MandatePolicy {
  skills_policy: string;
  enforce_mandate: boolean;
}

export async function putMandatePolicy(agent: string, policy: MandatePolicy): Promise<void> {
  const res = await appFetch(`/api/agents/${seg(agent)}/mandate-policy`, {
    method: "PUT",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({
      skills_policy: policy.skills_policy,
      enforce_mandate: policy.enforce_mandate,
    }),
  });
  if (res.ok) return;
  if (res.status === 404 || res.status === 405 || res.status === 501)
    throw new MandatePolicyPendingError(res.status);
  const message = errorMessageOf(await readJsonCopy(res), res.status);
  throw new ApiError(
    res.status,
    /^Error \d+$/.test(message) ? "Failed to update mandate policy" : message,
  );
}

// ---------------------------------------------------------------------------
// Saving a set with the revision check

export interface RevisionConflict {
  from: number;
  to: number;
}

export type SaveResult =
  { ok: true; set: SkillSet } | { ok: false; conflict: RevisionConflict; message: string };

export const conflictMessage = ({ from, to }: RevisionConflict): string =>
  `This set changed since you opened it (revision ${from} \u2192 ${to}). Reload to continue.`;

const conflict = (from: number, to: number): SaveResult => ({
  ok: false,
  conflict: { from, to },
  message: conflictMessage({ from, to }),
});

/**
 * Saves the draft over the set as it was loaded (revision `loaded`): a fresh
 * read first, no write when the set moved on, then the change with the loaded
 * revision as `base_revision`, which the engine refuses (409) when another
 * save landed in between. Either way a conflict names both revisions and
 * nothing is written.
 */
export async function saveSkillSet(
  space: string,
  setId: string,
  loaded: number | null,
  draft: SkillSetDraft,
  opts?: EngineRequestOptions,
): Promise<SaveResult> {
  const fresh = await getSkillSet(space, setId, opts);
  if (loaded !== null && fresh.revision !== loaded) return conflict(loaded, fresh.revision);
  const body: SkillSetPatch = {
    name: draft.name,
    description: draft.description,
    handle: normaliseHandle(draft.handle),
    status: draft.status,
    skills: normaliseSkillRefs(draft.skills),
  };
  if (loaded !== null) body.base_revision = loaded;
  const outcome = await patchSkillSet(space, setId, body, loaded !== null, opts);
  if ("stale" in outcome) {
    const to = outcome.stale ?? (await getSkillSet(space, setId, opts)).revision;
    return conflict(loaded!, to);
  }
  return { ok: true, set: outcome.set ?? (await getSkillSet(space, setId, opts)) };
}

type PatchOutcome = { set: SkillSet | null } | { stale: number | null };

/** The PATCH of a save; with a base revision, a 409 is the stale answer (no toast for it). */
async function patchSkillSet(
  space: string,
  setId: string,
  body: SkillSetPatch,
  checked: boolean,
  opts: EngineRequestOptions = {},
): Promise<PatchOutcome> {
  const init = jsonInit("PATCH", body, checked ? { silentOn: [409], ...opts } : opts);
  const res = await engineRequest(setPath(space, setId), init);
  const answer = await readJsonCopy(res);
  if (checked && res.status === 409) {
    const error = isObject(answer) && isObject(answer.error) ? answer.error : {};
    return { stale: isNumber(error.current_revision) ? error.current_revision : null };
  }
  if (!res.ok) throw new ApiError(res.status, errorMessageOf(answer, res.status));
  return { set: readSkillSet(answer) };
}
