// The marketplace of skill-set templates under "/api/marketplace": templates
// that organisations publish, their versions, and installs, which make a
// skill set and its skill rooms in the installing organisation's space and
// can later be updated to a newer version.

import { appError, field, json, noContent, type Router } from "../http";
import type { Service } from "../service";
import { randomToken, type OrgRec, type World } from "../world";
import {
  addSkill,
  addSkillSet,
  emitForSet,
  recordRevision,
  syncActiveVersion,
  versionsOf,
  type SkillSetKind,
} from "../engine/skillsState";
import { activeMember } from "./orgs";

export interface TemplateSkillRec {
  name: string;
  body: string;
  description?: string;
  trigger_patterns?: string[];
  required?: boolean;
}

export interface TemplateVersionRec {
  id: string;
  version: string;
  changelog?: string;
  created_at: string;
  skills: TemplateSkillRec[];
}

export interface TemplateRec {
  id: string;
  orgId: number;
  name: string;
  description: string;
  category: string | null;
  tags: string[];
  status: "draft" | "published" | "archived";
  install_count: number;
  updated_at: string;
  skills: TemplateSkillRec[];
  /** Newest last. */
  versions: TemplateVersionRec[];
}

export interface InstallRec {
  id: number;
  orgId: number;
  template_id: string;
  template_name: string;
  version_id: string | null;
  installed_by: number;
  skill_set_id: string | null;
  skill_room_ids: string[];
  created_at: string;
  updated_at: string;
}

export interface MarketplaceState {
  templates: TemplateRec[];
  installs: InstallRec[];
  nextInstall: number;
  /** When set, the next install stops with an error after creating this many skills. */
  failInstallAfter: number | null;
}

const CATEGORIES = ["engineering", "support", "ops", "other"];
const MAX_PAGE = 100;

const states = new WeakMap<World, MarketplaceState>();

export function marketplaceOf(world: World): MarketplaceState {
  let state = states.get(world);
  if (!state) {
    state = { templates: [], installs: [], nextInstall: 1, failInstallAfter: null };
    states.set(world, state);
  }
  return state;
}

const versionView = (v: TemplateVersionRec) => ({
  id: v.id,
  version: v.version,
  ...(v.changelog ? { changelog: v.changelog } : {}),
  created_at: v.created_at,
});

function templateView(t: TemplateRec, orgId: number) {
  return {
    id: t.id,
    name: t.name,
    description: t.description,
    category: t.category,
    tags: [...t.tags],
    status: t.status,
    install_count: t.install_count,
    updated_at: t.updated_at,
    mine: t.orgId === orgId,
    content: { skills: t.skills.map((s) => ({ ...s })) },
  };
}

function installView(world: World, install: InstallRec, userId: number) {
  const template = marketplaceOf(world).templates.find((t) => t.id === install.template_id);
  const version = template?.versions.find((v) => v.id === install.version_id);
  const latest = template?.versions.at(-1);
  const gone = !world.user(install.installed_by);
  return {
    id: install.id,
    template_id: install.template_id,
    template_name: install.template_name,
    ...(version ? { version: versionView(version) } : {}),
    ...(latest ? { latest_version: versionView(latest) } : {}),
    update_available: !!latest && latest.id !== install.version_id,
    can_update: !gone && install.installed_by === userId,
    installer_gone: gone,
    ...(install.skill_set_id ? { skill_set_id: install.skill_set_id } : {}),
    skill_room_ids: [...install.skill_room_ids],
    created_at: install.created_at,
    updated_at: install.updated_at,
  };
}

function readSkills(value: unknown): TemplateSkillRec[] | null {
  if (!Array.isArray(value)) return null;
  const skills: TemplateSkillRec[] = [];
  for (const item of value) {
    const name = field(item, "name");
    const body = field(item, "body");
    if (typeof name !== "string" || name.trim() === "" || typeof body !== "string") return null;
    const skill: TemplateSkillRec = { name: name.trim(), body };
    const description = field(item, "description");
    if (typeof description === "string" && description !== "") skill.description = description;
    const triggers = field(item, "trigger_patterns");
    if (Array.isArray(triggers))
      skill.trigger_patterns = triggers.filter((p): p is string => typeof p === "string");
    if (field(item, "required") === false) skill.required = false;
    skills.push(skill);
  }
  return skills;
}

class InstallStopped extends Error {
  constructor(readonly created: { skills: object[]; skill_set_id?: string }) {
    super("The install stopped part-way");
  }
}

/**
 * Makes the skill rooms and the skill set of a template's version (or its
 * current content) in an organisation's space.
 */
export function installTemplate(
  world: World,
  org: OrgRec,
  installer: { userId: number; agentId: string },
  template: TemplateRec,
  version: TemplateVersionRec | null,
): { install: InstallRec; skills: { room_id: string; name: string; empty: boolean }[] } {
  const state = marketplaceOf(world);
  const skills = version ? version.skills : template.skills;
  const made: { room_id: string; name: string; empty: boolean }[] = [];
  for (const skill of skills) {
    if (state.failInstallAfter !== null && made.length >= state.failInstallAfter) {
      state.failInstallAfter = null;
      throw new InstallStopped({ skills: made });
    }
    const room = addSkill(world, {
      id: randomToken("skill-"),
      space: org.space_id,
      name: skill.name,
      owner: installer.agentId,
      description: skill.description ?? "",
      status: "published",
      triggers: skill.trigger_patterns ?? [],
      versions: skill.body.trim() === "" ? [] : [skill.body],
    });
    made.push({ room_id: room.id, name: skill.name, empty: skill.body.trim() === "" });
  }
  const refs = made.map((m, i) => ({
    room_id: m.room_id,
    pin: null,
    required: skills[i]!.required !== false,
  }));
  const set = addSkillSet(world, {
    id: randomToken("set-"),
    space: org.space_id,
    name: template.name,
    owner: installer.agentId,
    description: template.description,
    status: "published",
    skills: refs,
    source: {
      kind: "marketplace",
      id: template.id,
      ...(version ? { version: version.version } : {}),
    },
  });
  const at = new Date(world.now()).toISOString();
  const install: InstallRec = {
    id: state.nextInstall++,
    orgId: org.id,
    template_id: template.id,
    template_name: template.name,
    version_id: version?.id ?? null,
    installed_by: installer.userId,
    skill_set_id: set.id,
    skill_room_ids: made.map((m) => m.room_id),
    created_at: at,
    updated_at: at,
  };
  state.installs.push(install);
  template.install_count += 1;
  return { install, skills: made };
}

export function registerMarketplace(router: Router, svc: Service): void {
  const world = () => svc.world;
  const state = () => marketplaceOf(svc.world);
  const base = "/api/marketplace";

  const member = (ctx: Parameters<Parameters<Router["get"]>[1]>[0]) => activeMember(svc, ctx);
  const author = (ctx: Parameters<Parameters<Router["get"]>[1]>[0]) => {
    const found = activeMember(svc, ctx);
    if ("status" in found) return found;
    if (found.member.role !== "owner" && found.member.role !== "admin")
      return appError(403, "Only owners and admins can publish to the marketplace", "forbidden");
    return found;
  };
  /** A template the caller's organisation may see: published, or its own. */
  const visible = (id: string, orgId: number) =>
    state().templates.find((t) => t.id === id && (t.status === "published" || t.orgId === orgId));

  router.get(`${base}/templates`, (ctx) => {
    const found = member(ctx);
    if ("status" in found) return found;
    const orgId = found.org.id;
    if (ctx.query.get("mine") === "1") {
      const own = state().templates.filter((t) => t.orgId === orgId);
      return json(200, { templates: own.map((t) => templateView(t, orgId)) });
    }
    const category = ctx.query.get("category");
    const tags = (ctx.query.get("tags") ?? "").split(",").filter((t) => t !== "");
    const limit = Math.min(Math.max(Number(ctx.query.get("limit") ?? 24) || 24, 1), MAX_PAGE);
    const offset = Math.max(Number(ctx.query.get("offset") ?? 0) || 0, 0);
    const matching = state()
      .templates.filter((t) => t.status === "published")
      .filter((t) => !category || t.category === category)
      .filter((t) => tags.every((tag) => t.tags.includes(tag)));
    return json(200, {
      templates: matching.slice(offset, offset + limit).map((t) => templateView(t, orgId)),
      total: matching.length,
    });
  });

  router.post(`${base}/templates`, (ctx) => {
    const found = author(ctx);
    if ("status" in found) return found;
    const name = field(ctx.body, "name");
    if (typeof name !== "string" || name.trim() === "")
      return appError(400, "A template needs a name", "bad_request");
    const skills = readSkills(field(field(ctx.body, "content"), "skills"));
    if (!skills || skills.length === 0)
      return appError(400, "A template needs at least one skill", "bad_request");
    const category = field(ctx.body, "category");
    const tags = field(ctx.body, "tags");
    const description = field(ctx.body, "description");
    const template: TemplateRec = {
      id: randomToken("tpl-"),
      orgId: found.org.id,
      name: name.trim(),
      description: typeof description === "string" ? description : "",
      category: typeof category === "string" && CATEGORIES.includes(category) ? category : null,
      tags: Array.isArray(tags) ? tags.filter((t): t is string => typeof t === "string") : [],
      status: "draft",
      install_count: 0,
      updated_at: new Date().toISOString(),
      skills,
      versions: [],
    };
    state().templates.push(template);
    return json(201, templateView(template, found.org.id));
  });

  router.get(`${base}/templates/:id`, (ctx) => {
    const found = member(ctx);
    if ("status" in found) return found;
    const template = visible(ctx.params.id!, found.org.id);
    if (!template) return appError(404, "Template not found", "not_found");
    return json(200, templateView(template, found.org.id));
  });

  router.patch(`${base}/templates/:id`, (ctx) => {
    const found = author(ctx);
    if ("status" in found) return found;
    const template = state().templates.find(
      (t) => t.id === ctx.params.id && t.orgId === found.org.id,
    );
    if (!template) return appError(404, "Template not found", "not_found");
    const status = field(ctx.body, "status");
    if (status !== undefined) {
      if (status !== "draft" && status !== "published" && status !== "archived")
        return appError(400, "Unknown status", "bad_request");
      template.status = status;
    }
    const name = field(ctx.body, "name");
    if (typeof name === "string" && name.trim() !== "") template.name = name.trim();
    const description = field(ctx.body, "description");
    if (typeof description === "string") template.description = description;
    const category = field(ctx.body, "category");
    if (category === null || (typeof category === "string" && CATEGORIES.includes(category)))
      template.category = category;
    const tags = field(ctx.body, "tags");
    if (Array.isArray(tags)) template.tags = tags.filter((t): t is string => typeof t === "string");
    const content = field(ctx.body, "content");
    if (content !== undefined) {
      const skills = readSkills(field(content, "skills"));
      if (!skills) return appError(400, "Every skill needs a name and a body", "bad_request");
      template.skills = skills;
    }
    template.updated_at = new Date().toISOString();
    return json(200, templateView(template, found.org.id));
  });

  router.delete(`${base}/templates/:id`, (ctx) => {
    const found = author(ctx);
    if ("status" in found) return found;
    const at = state().templates.findIndex(
      (t) => t.id === ctx.params.id && t.orgId === found.org.id,
    );
    if (at === -1) return appError(404, "Template not found", "not_found");
    if (state().templates[at]!.status !== "archived")
      return appError(409, "Archive the template before deleting it", "not_archived");
    state().templates.splice(at, 1);
    return noContent();
  });

  router.get(`${base}/templates/:id/versions`, (ctx) => {
    const found = member(ctx);
    if ("status" in found) return found;
    const template = visible(ctx.params.id!, found.org.id);
    if (!template) return appError(404, "Template not found", "not_found");
    return json(200, { versions: [...template.versions].reverse().map(versionView) });
  });

  router.post(`${base}/templates/:id/versions`, (ctx) => {
    const found = author(ctx);
    if ("status" in found) return found;
    const template = state().templates.find(
      (t) => t.id === ctx.params.id && t.orgId === found.org.id,
    );
    if (!template) return appError(404, "Template not found", "not_found");
    const label = field(ctx.body, "version");
    if (typeof label !== "string" || label.trim() === "" || label.length > 32)
      return appError(400, "A version needs a label of at most 32 characters", "bad_request");
    if (template.versions.some((v) => v.version === label.trim()))
      return appError(409, `Version ${label.trim()} already exists`, "version_exists");
    const changelog = field(ctx.body, "changelog");
    const version: TemplateVersionRec = {
      id: randomToken("ver-"),
      version: label.trim(),
      ...(typeof changelog === "string" && changelog !== "" ? { changelog } : {}),
      created_at: new Date().toISOString(),
      skills: template.skills.map((s) => ({ ...s })),
    };
    template.versions.push(version);
    return json(201, versionView(version));
  });

  router.post(`${base}/templates/:id/install`, (ctx) => {
    const found = member(ctx);
    if ("status" in found) return found;
    const template = visible(ctx.params.id!, found.org.id);
    if (!template) return appError(404, "Template not found", "not_found");
    if (template.status !== "published")
      return appError(409, "Only published templates can be installed", "not_published");
    const versionId = field(ctx.body, "version_id");
    const version =
      versionId === undefined || versionId === null
        ? (template.versions.at(-1) ?? null)
        : template.versions.find((v) => v.id === versionId);
    if (version === undefined) return appError(404, "No such version", "not_found");
    try {
      const { install, skills } = installTemplate(
        world(),
        found.org,
        { userId: found.session.userId, agentId: found.member.agentId },
        template,
        version,
      );
      return json(200, {
        install_count: template.install_count,
        ...(version ? { version: versionView(version) } : {}),
        skills,
        skill_set_id: install.skill_set_id,
      });
    } catch (error) {
      if (!(error instanceof InstallStopped)) throw error;
      return appError(500, "The install stopped part-way; try again", "install_incomplete", {
        created: error.created,
      });
    }
  });

  router.get(`${base}/installs`, (ctx) => {
    const found = member(ctx);
    if ("status" in found) return found;
    const installs = state()
      .installs.filter((i) => i.orgId === found.org.id)
      .map((i) => installView(world(), i, found.session.userId));
    return json(200, { installs });
  });

  router.post(`${base}/installs/:install/update`, (ctx) => {
    const found = member(ctx);
    if ("status" in found) return found;
    const install = state().installs.find(
      (i) => String(i.id) === ctx.params.install && i.orgId === found.org.id,
    );
    if (!install) return appError(404, "Install not found", "not_found");
    const view = installView(world(), install, found.session.userId);
    if (!view.can_update)
      return appError(403, "Only the member who installed this can update it", "forbidden");
    const template = state().templates.find((t) => t.id === install.template_id);
    const latest = template?.versions.at(-1);
    if (!template || !latest || latest.id === install.version_id)
      return appError(409, "This install is already up to date", "up_to_date");
    const space = found.org.space_id;
    const rooms = install.skill_room_ids
      .map((id) => world().rooms.get(id))
      .filter((r) => r !== undefined && r.status !== "deleted");
    const skills: { room_id: string; name: string; change: string }[] = [];
    for (const skill of latest.skills) {
      const room = rooms.find((r) => r!.name === skill.name);
      if (!room) {
        const made = addSkill(world(), {
          id: randomToken("skill-"),
          space,
          name: skill.name,
          owner: found.member.agentId,
          description: skill.description ?? "",
          status: "published",
          versions: skill.body.trim() === "" ? [] : [skill.body],
        });
        install.skill_room_ids.push(made.id);
        skills.push({ room_id: made.id, name: skill.name, change: "added" });
        continue;
      }
      const current = versionsOf(room).at(-1)?.text ?? "";
      if (current === skill.body) {
        skills.push({ room_id: room.id, name: skill.name, change: "unchanged" });
        continue;
      }
      world().append(room, found.member.agentId, {
        type: "message",
        message_id: randomToken("prompt-"),
        parts: [{ kind: "text", text: skill.body }],
        mentions: [],
        embeds: [],
        metadata: {},
      });
      syncActiveVersion(world(), room);
      skills.push({ room_id: room.id, name: skill.name, change: "updated" });
    }
    const kept = new Set(skills.map((s) => s.room_id));
    const removed = rooms.filter((r) => !kept.has(r!.id)).map((r) => ({ name: r!.name }));
    const set = install.skill_set_id ? world().rooms.get(install.skill_set_id) : undefined;
    if (set && set.kind.type === "skill_set" && set.status !== "deleted") {
      const kind = set.kind as SkillSetKind;
      kind.skills = skills.map((s) => ({
        room_id: s.room_id,
        pin: null,
        required: latest.skills.find((t) => t.name === s.name)?.required !== false,
      }));
      kind.revision += 1;
      kind.updated_at_ms = Date.now();
      kind.source = { kind: "marketplace", id: template.id, version: latest.version };
      recordRevision(world(), set as typeof set & { kind: SkillSetKind }, found.member.agentId);
      emitForSet(svc, space, set.id);
    }
    install.version_id = latest.id;
    install.updated_at = new Date().toISOString();
    return json(200, { version: versionView(latest), skills, removed });
  });
}

/**
 * Test controls: the next install stops after making `after` skills; a
 * published template of Harbor Goods is put at position `at` of the list
 * (first by default), so that the pages after it shift by one.
 */
export function registerMarketplaceControl(router: Router, svc: Service): void {
  router.post("/__control/marketplace/fail-install", (ctx) => {
    const after = field(ctx.body, "after");
    marketplaceOf(svc.world).failInstallAfter = typeof after === "number" ? after : 0;
    return noContent();
  });

  router.post("/__control/marketplace/insert-template", (ctx) => {
    const state = marketplaceOf(svc.world);
    const harbor = svc.world.orgBySpace("harbor");
    if (!harbor) return json(409, { error: "no Harbor Goods in this world" });
    const name = field(ctx.body, "name");
    const at = field(ctx.body, "at");
    const tags = field(ctx.body, "tags");
    const category = field(ctx.body, "category");
    const template: TemplateRec = {
      id: randomToken("tpl-"),
      orgId: harbor.id,
      name: typeof name === "string" && name !== "" ? name : "Inserted template",
      description: "Published between two page loads",
      category: typeof category === "string" && CATEGORIES.includes(category) ? category : null,
      tags: Array.isArray(tags) ? tags.filter((t): t is string => typeof t === "string") : [],
      status: "published",
      install_count: 0,
      updated_at: new Date(svc.world.now()).toISOString(),
      skills: [{ name: "inserted", body: "# Inserted\n\nA template made by a test." }],
      versions: [],
    };
    const index = typeof at === "number" ? Math.max(0, Math.min(at, state.templates.length)) : 0;
    state.templates.splice(index, 0, template);
    return json(200, { id: template.id });
  });
}
