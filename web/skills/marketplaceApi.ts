// The app backend's marketplace under "/api/marketplace": templates, their
// versions, installs and updates.

import { readJsonCopy } from "../core/apiError";
import { appFetch } from "../core/appFetch";
import { pathSegment as seg } from "../core/engineJson";
import { isObject } from "../core/jsonValues";
import {
  marketplaceErrorText,
  type InstallResult,
  type InstallUpdateResult,
  type MarketplaceInstall,
  type MarketplaceTemplate,
  type TemplateSkill,
  type TemplateVersion,
} from "./marketplaceRules";

export class MarketplaceError extends Error {
  override readonly name = "MarketplaceError";
  constructor(
    message: string,
    readonly status: number,
    readonly code?: string,
    /** What an install created before it failed. */
    readonly created?: Pick<InstallResult, "skills" | "skill_set_id">,
  ) {
    super(message);
  }
}

/** What a failed install says it created already. */
function readCreated(value: unknown): MarketplaceError["created"] {
  if (!isObject(value)) return undefined;
  const skills = Array.isArray(value.skills)
    ? value.skills.filter(
        (s): s is InstallResult["skills"][number] => isObject(s) && typeof s.room_id === "string",
      )
    : [];
  return {
    skills,
    ...(typeof value.skill_set_id === "string" ? { skill_set_id: value.skill_set_id } : {}),
  };
}

async function request<T>(path: string, init: RequestInit = {}): Promise<T> {
  const headers = new Headers({ "Content-Type": "application/json" });
  new Headers(init.headers).forEach((value, name) => headers.set(name, value));
  const res = await appFetch(`/api/marketplace${path}`, { ...init, headers });
  if (!res.ok) {
    const body = await readJsonCopy(res);
    const record = isObject(body) ? body : {};
    throw new MarketplaceError(
      marketplaceErrorText(body, res.status),
      res.status,
      typeof record.code === "string" ? record.code : undefined,
      readCreated(record.created),
    );
  }
  if (res.status === 204) return undefined as T;
  return (await res.json()) as T;
}

const json = (method: string, body: unknown): RequestInit => ({
  method,
  body: JSON.stringify(body),
});

export interface TemplateBody {
  name: string;
  description: string;
  category: string | null;
  tags: string[];
  content: { skills: TemplateSkill[] };
}

export interface ListFilter {
  category?: string;
  tags?: readonly string[];
  limit?: number;
  offset?: number;
}

export const marketplaceApi = {
  list(filter: ListFilter = {}): Promise<{ templates: MarketplaceTemplate[]; total: number }> {
    const query = new URLSearchParams();
    if (filter.category) query.set("category", filter.category);
    if (filter.tags && filter.tags.length > 0) query.set("tags", filter.tags.join(","));
    if (filter.limit !== undefined) query.set("limit", String(filter.limit));
    if (filter.offset !== undefined) query.set("offset", String(filter.offset));
    const text = query.toString();
    return request(text === "" ? "/templates" : `/templates?${text}`);
  },
  mine(): Promise<{ templates: MarketplaceTemplate[] }> {
    return request("/templates?mine=1");
  },
  get(id: string): Promise<MarketplaceTemplate> {
    return request(`/templates/${seg(id)}`);
  },
  create(body: TemplateBody): Promise<MarketplaceTemplate> {
    return request("/templates", json("POST", body));
  },
  update(id: string, body: TemplateBody | { status: string }): Promise<MarketplaceTemplate> {
    return request(`/templates/${seg(id)}`, json("PATCH", body));
  },
  async remove(id: string): Promise<void> {
    await request(`/templates/${seg(id)}`, { method: "DELETE" });
  },
  async versions(id: string): Promise<TemplateVersion[]> {
    const answer = await request<{ versions?: TemplateVersion[] }>(
      `/templates/${seg(id)}/versions`,
    );
    return Array.isArray(answer?.versions) ? answer.versions : [];
  },
  async addVersion(id: string, body: { version: string; changelog?: string }): Promise<void> {
    await request(`/templates/${seg(id)}/versions`, json("POST", body));
  },
  async installs(): Promise<MarketplaceInstall[]> {
    try {
      const answer = await request<{ installs?: MarketplaceInstall[] }>("/installs");
      return Array.isArray(answer?.installs) ? answer.installs : [];
    } catch (error) {
      if (error instanceof MarketplaceError && error.status === 404) return [];
      throw error;
    }
  },
  updateInstall(installId: number): Promise<InstallUpdateResult> {
    return request(`/installs/${seg(installId)}/update`, { method: "POST", body: "{}" });
  },
  install(id: string, versionId?: string | null): Promise<InstallResult> {
    return request(
      `/templates/${seg(id)}/install`,
      json("POST", versionId ? { version_id: versionId } : {}),
    );
  },
};
