// Seeded skills, skill sets, mandates and marketplace templates: Northwind's
// four skills (published with three versions, published with a pinned
// version, a draft, an archived one), its published "reviewer" set that
// Atlas follows and a draft set, thirty published templates of both
// organisations, and two installs in Northwind (one with a newer version
// out, one whose installer's account is gone).

import {
  addSkill,
  addSkillSet,
  attachedTo,
  skillsOf,
  syncActiveVersion,
} from "./engine/skillsState";
import {
  installTemplate,
  marketplaceOf,
  type TemplateRec,
  type TemplateSkillRec,
} from "./app/marketplace";
import type { World } from "./world";

const DAY = 86400_000;

const CODE_REVIEW = [
  "# Code review\n\nRead the diff and list problems by severity.",
  "# Code review\n\nRead the whole diff first. List problems by severity: bugs, then risks, then style.",
  "# Code review\n\nRead the whole diff first, then the tests.\n\n1. Bugs and lost data\n2. Risky changes without tests\n3. Naming and style, briefly\n\nQuote the line you mean. Never approve your own change.",
];

const RELEASE_NOTES = [
  "# Release notes\n\nWrite one line per user-visible change, newest first, in plain words.",
  "# Release notes\n\nGroup the changes under Added, Changed and Fixed. Leave out internal refactors.",
];

/** Template names by author, with category, tags and skills. */
const TEMPLATES: [string, string | null, string[], string][] = [
  [
    "Pull request reviewer",
    "engineering",
    ["review", "code"],
    "Reviews every pull request it is asked about.",
  ],
  [
    "Support triage",
    "support",
    ["support", "triage"],
    "Sorts incoming tickets by urgency and product area.",
  ],
  ["Incident commander", "ops", ["incident", "on-call"], "Runs the first hour of an incident."],
  [
    "Changelog writer",
    "engineering",
    ["release", "writing"],
    "Turns merged pull requests into release notes.",
  ],
  ["Refund desk", "support", ["refunds", "support"], "Handles refund requests within policy."],
  [
    "Shipping questions",
    "support",
    ["shipping", "support"],
    "Answers where-is-my-order questions.",
  ],
  ["Test writer", "engineering", ["tests", "code"], "Writes table tests for a change."],
  [
    "Dependency updater",
    "engineering",
    ["dependencies", "code"],
    "Bumps dependencies one at a time.",
  ],
  ["Postmortem drafter", "ops", ["incident", "writing"], "Drafts a blameless postmortem."],
  ["Cost watcher", "ops", ["cost", "cloud"], "Flags unusual cloud spend."],
  ["Onboarding buddy", "other", ["onboarding", "people"], "Answers a new hire's first questions."],
  ["Meeting summariser", "other", ["meetings", "writing"], "Summarises a meeting in five lines."],
  ["Docs editor", "other", ["writing", "docs"], "Tightens documentation."],
  [
    "Security reviewer",
    "engineering",
    ["security", "review"],
    "Looks for injection, secrets and access mistakes.",
  ],
  ["SQL helper", "engineering", ["sql", "data"], "Explains and speeds up queries."],
  [
    "Returns policy",
    "support",
    ["returns", "support"],
    "Explains the returns policy to customers.",
  ],
  ["Stock checker", "ops", ["inventory"], "Answers stock questions from the inventory sheet."],
  [
    "Translation desk",
    "support",
    ["translation", "support"],
    "Replies in the customer's language.",
  ],
  ["Release captain", "engineering", ["release"], "Walks a release checklist."],
  [
    "Bug reproducer",
    "engineering",
    ["bugs", "tests"],
    "Turns a bug report into steps to reproduce.",
  ],
  ["Sales follow-up", "other", ["sales"], "Drafts follow-up notes after a call."],
  ["Weekly report", "other", ["reports", "writing"], "Writes the weekly status report."],
  ["Log reader", "ops", ["logs", "on-call"], "Reads service logs for a time window."],
  [
    "Accessibility check",
    "engineering",
    ["accessibility", "review"],
    "Checks a screen for keyboard and contrast problems.",
  ],
  ["Complaint handler", "support", ["complaints", "support"], "Calms, apologises, hands over."],
  ["Invoice questions", "support", ["billing", "support"], "Answers invoice questions."],
  ["Runbook keeper", "ops", ["runbooks", "on-call"], "Keeps runbooks current after incidents."],
  ["API designer", "engineering", ["api", "design"], "Reviews API shapes before they ship."],
  ["Copy editor", "other", ["writing"], "Shortens product copy."],
  ["Data cleaner", null, ["data"], "Finds duplicates and gaps in a sheet."],
];

function skillsFor(name: string, n: number): TemplateSkillRec[] {
  const base = name.toLowerCase().replace(/[^a-z0-9]+/g, "-");
  return Array.from({ length: n }, (_, i) => ({
    name: i === 0 ? base : `${base}-${i + 1}`,
    body: `# ${name}${i === 0 ? "" : ` (${i + 1})`}\n\nFollow the team's checklist for ${name.toLowerCase()}.`,
    description: `Part ${i + 1} of ${name}`,
    ...(i === 2 ? { required: false } : {}),
  }));
}

export function seedSkills(world: World): void {
  const now = world.now();
  const nw = "northwind";
  const iso = (ms: number) => new Date(ms).toISOString();

  const review = addSkill(world, {
    id: "skill-code-review",
    space: nw,
    name: "code-review",
    owner: "nw-alice",
    description: "How to review a pull request",
    status: "published",
    triggers: ["review this PR", "check my code"],
    versions: CODE_REVIEW,
    at: now - 20 * DAY,
  });
  const notes = addSkill(world, {
    id: "skill-release-notes",
    space: nw,
    name: "release-notes",
    owner: "nw-bruno",
    description: "Release notes from merged pull requests",
    status: "published",
    versions: RELEASE_NOTES,
    at: now - 18 * DAY,
  });
  // Its active version is pinned to the first one, not the newest.
  skillsOf(world).pinned.set(notes.id, notes.entries[0]!.global_index);
  syncActiveVersion(world, notes);
  const triage = addSkill(world, {
    id: "skill-incident-triage",
    space: nw,
    name: "incident-triage",
    owner: "nw-bruno",
    description: "",
    status: "draft",
    versions: ["# Incident triage\n\nAsk for the time window and the service first."],
    at: now - 5 * DAY,
  });
  addSkill(world, {
    id: "skill-legacy-style",
    space: nw,
    name: "legacy-style-guide",
    owner: "nw-alice",
    description: "The old style guide, kept for reference",
    status: "archived",
    versions: ["# Style guide (old)\n\nTabs, not spaces."],
    at: now - 60 * DAY,
  });

  const reviewer = addSkillSet(world, {
    id: "set-reviewer",
    space: nw,
    name: "Code reviewer",
    owner: "nw-alice",
    description: "What a reviewing agent follows on every pull request",
    handle: "reviewer",
    status: "published",
    skills: [
      { room_id: review.id, pin: null, required: true },
      { room_id: notes.id, pin: notes.entries[1]!.global_index, required: false },
    ],
    at: now - 15 * DAY,
  });
  addSkillSet(world, {
    id: "set-support-playbook",
    space: nw,
    name: "Support playbook",
    owner: "nw-bruno",
    description: "Not ready yet",
    status: "draft",
    skills: [{ room_id: triage.id, pin: null, required: true }],
    at: now - 4 * DAY,
  });
  attachedTo(world, nw, "nw-atlas").push({
    set_id: reviewer.id,
    attached_by: "nw-alice",
    attached_at_ms: now - 14 * DAY,
  });

  // --- marketplace -------------------------------------------------------------
  const state = marketplaceOf(world);
  const northwind = world.orgBySpace(nw)!;
  const harbor = world.orgBySpace("harbor")!;
  TEMPLATES.forEach(([name, category, tags, description], i) => {
    const author = i % 3 === 2 ? northwind : harbor;
    const skills = skillsFor(name, 1 + (i % 3));
    const updated = now - (40 - i) * DAY;
    const template: TemplateRec = {
      id: `tpl-${skills[0]!.name}`,
      orgId: author.id,
      name,
      description,
      category,
      tags,
      status: "published",
      install_count: 3 + ((i * 7) % 40),
      updated_at: iso(updated),
      skills,
      versions:
        i % 4 === 3
          ? []
          : [
              {
                id: `ver-${skills[0]!.name}-1`,
                version: "1.0.0",
                created_at: iso(updated - 10 * DAY),
                skills: skills.map((s) => ({ ...s, body: `${s.body}\n\n(first version)` })),
              },
              {
                id: `ver-${skills[0]!.name}-2`,
                version: "1.1.0",
                changelog: "Clearer steps",
                created_at: iso(updated),
                skills,
              },
            ],
    };
    state.templates.push(template);
  });
  state.templates.push({
    id: "tpl-northwind-onboarding-draft",
    orgId: northwind.id,
    name: "Northwind onboarding",
    description: "Not published yet",
    category: "other",
    tags: ["onboarding"],
    status: "draft",
    install_count: 0,
    updated_at: iso(now - DAY),
    skills: skillsFor("Northwind onboarding", 1),
    versions: [],
  });

  const alice = world.userByEmail("alice@northwind.test")!;
  const prReviewer = state.templates.find((t) => t.id === "tpl-pull-request-reviewer")!;
  const supportTriage = state.templates.find((t) => t.id === "tpl-support-triage")!;
  installTemplate(
    world,
    northwind,
    { userId: alice.id, agentId: "nw-alice" },
    prReviewer,
    prReviewer.versions[0]!,
  );
  // Installed by a member whose account has since been deleted.
  installTemplate(
    world,
    northwind,
    { userId: 9999, agentId: "nw-bruno" },
    supportTriage,
    supportTriage.versions[0]!,
  );
}
