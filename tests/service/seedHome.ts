// Northwind's tasks, documents, Works and schedules for the home board and
// the Works page: every task and document status, with unread, muted and
// aged rooms, Works in every state, two templates and a paused schedule.

import type { EntryRec, RoomMember, RoomRec, World } from "./world";

const DAY = 86400_000;
const NW = "northwind";

export function message(text: string): EntryRec["payload"] {
  return {
    type: "message",
    parts: [{ kind: "text", text }],
    mentions: [],
    embeds: [],
    metadata: {},
  };
}

export const members = (ids: string[], owner: string): RoomMember[] =>
  ids.map((id) => ({ agent_id: id, role: id === owner ? "owner" : "member" }));

export function seedHome(world: World): void {
  const now = world.now();
  let n = 0;

  /** A room whose messages were posted at the given ages; `unreadFor` have not read the last ones. */
  const room = (init: {
    id: string;
    name: string;
    kind: RoomRec["kind"];
    posts: [sender: string, text: string, ageMs: number][];
    people?: string[];
    unread?: number;
    muted?: boolean;
    createdAgo?: number;
  }): RoomRec => {
    const people = init.people ?? ["nw-alice", "nw-bruno", "nw-atlas"];
    const r = world.addRoom({
      id: init.id,
      space: NW,
      name: init.name,
      kind: init.kind,
      members: members(people, "nw-alice"),
      createdAt: now - (init.createdAgo ?? 20 * DAY),
    });
    for (const [sender, text, age] of init.posts) {
      const payload = message(text);
      payload.message_id = `seed-home-${n++}`;
      world.append(r, sender, payload, now - age);
    }
    const read = r.entries.length - (init.unread ?? 0);
    const through = read > 0 ? r.entries[read - 1]!.global_index : 0;
    for (const id of people) r.offsets.set(id, { index: through, at_ms: now - DAY });
    if (init.muted) r.muted.add("nw-alice");
    return r;
  };

  // --- tasks ------------------------------------------------------------------
  const task = (extra: Record<string, unknown>) => ({ type: "task", owner: "nw-alice", ...extra });
  room({
    id: "task-ci-cache",
    name: "CI cache keeps missing on main",
    kind: task({
      task_status: "blocked",
      priority: "urgent",
      assignees: ["nw-atlas"],
      due_at_ms: now - DAY,
    }),
    posts: [["nw-atlas", "Blocked: I need access to the cache bucket.", 3 * 3600_000]],
  });
  room({
    id: "task-search-latency",
    name: "Bring search latency under 200 ms",
    kind: task({
      task_status: "in_progress",
      priority: "medium",
      assignees: ["nw-scout"],
      description: "The p95 of search is at 450 ms since the index grew.",
    }),
    people: ["nw-alice", "nw-scout"],
    posts: [["nw-scout", "Profiling the query planner now.", 5 * 3600_000]],
  });
  room({
    id: "task-onboarding-copy",
    name: "Rewrite the onboarding copy",
    kind: task({
      task_status: "todo",
      priority: "low",
      assignees: ["nw-quill"],
      due_at_ms: now + 5 * DAY,
    }),
    people: ["nw-alice", "nw-quill"],
    posts: [["nw-alice", "Shorter, and one idea per screen.", DAY]],
  });
  room({
    id: "task-changelog-feed",
    name: "Publish the changelog as a feed",
    kind: task({ task_status: "todo", priority: "high", assignees: [] }),
    posts: [["nw-bruno", "Could you look at this one?", 2 * 3600_000]],
    unread: 1,
  });
  room({
    id: "task-standup-notes",
    name: "Collect the standup notes",
    kind: task({ task_status: "todo", assignees: ["nw-scout"] }),
    people: ["nw-alice", "nw-scout"],
    posts: [
      ["nw-scout", "Notes for Monday are in.", 30 * 3600_000],
      ["nw-scout", "Notes for Tuesday are in.", 6 * 3600_000],
    ],
    unread: 2,
    muted: true,
  });
  room({
    id: "task-invoice-export",
    name: "Export invoices as CSV",
    kind: task({ task_status: "done", priority: "medium", assignees: ["nw-atlas"] }),
    posts: [["nw-atlas", "Done: the export is live.", 2 * DAY]],
  });
  room({
    id: "task-legacy-cleanup",
    name: "Remove the legacy upload path",
    kind: task({ task_status: "done", assignees: ["nw-atlas"] }),
    posts: [["nw-atlas", "Removed and deployed.", 8 * DAY]],
  });
  room({
    id: "task-beta-survey",
    name: "Send the beta survey",
    kind: task({ task_status: "cancelled", assignees: [] }),
    posts: [["nw-alice", "Not needed any more.", 3 * DAY]],
  });

  // --- documents --------------------------------------------------------------
  const doc = (extra: Record<string, unknown>) => ({ type: "doc", ...extra });
  room({
    id: "doc-release-notes",
    name: "Release notes 0.2",
    kind: doc({
      status: "in_review",
      owner: "nw-quill",
      reviewers: ["nw-alice"],
      version_count: 3,
      description: "What changed for users in 0.2.",
      updated_at_ms: now - 4 * 3600_000,
    }),
    people: ["nw-alice", "nw-quill"],
    posts: [["nw-quill", "Version 3 is ready for review.", 4 * 3600_000]],
  });
  room({
    id: "doc-api-guide",
    name: "API guide",
    kind: doc({
      status: "in_review",
      owner: "nw-quill",
      reviewers: ["nw-bruno"],
      version_count: 2,
    }),
    people: ["nw-alice", "nw-bruno", "nw-quill"],
    posts: [["nw-quill", "Bruno, this one is yours to review.", 9 * 3600_000]],
  });
  room({
    id: "doc-security-review",
    name: "Security review",
    kind: doc({
      status: "approved",
      owner: "nw-bruno",
      reviewers: ["nw-alice"],
      version_count: 4,
      updated_at_ms: now - 2 * DAY,
    }),
    posts: [["nw-bruno", "Approved, thanks all.", 2 * DAY]],
  });
  room({
    id: "doc-brand-guide",
    name: "Brand guide",
    kind: doc({
      status: "approved",
      owner: "nw-alice",
      version_count: 6,
      updated_at_ms: now - 10 * DAY,
    }),
    posts: [["nw-bruno", "Where is the logo file?", DAY]],
  });
  room({
    id: "doc-roadmap",
    name: "Roadmap for the summer",
    kind: doc({ status: "draft", owner: "nw-alice", version_count: 1 }),
    posts: [["nw-bruno", "I added a question in the discussion.", 3 * 3600_000]],
    unread: 1,
  });
  room({
    id: "doc-meeting-notes",
    name: "Meeting notes",
    kind: doc({ status: "draft", owner: "nw-bruno" }),
    posts: [["nw-bruno", "Notes from Thursday.", 7 * 3600_000]],
    unread: 1,
    muted: true,
  });
  room({
    id: "doc-old-pricing",
    name: "Old pricing page",
    kind: doc({ status: "archived", owner: "nw-alice", version_count: 2 }),
    posts: [["nw-alice", "Archived with the new pricing.", 3 * DAY]],
    unread: 1,
  });

  // --- Works ------------------------------------------------------------------
  const step = (id: string, description: string, status: string) => ({
    id,
    description,
    status,
    verifier: "default",
    depends_on: [],
    assignees: ["nw-atlas"],
    started_at_ms: status === "pending" ? null : now - DAY,
    evidence: null,
  });
  const work = (extra: Record<string, unknown>) => ({
    type: "steps",
    owner: "nw-alice",
    default_verifier: "nw-alice",
    is_template: false,
    queued: false,
    status: "active",
    ...extra,
  });
  room({
    id: "work-docs-refresh",
    name: "Refresh the help centre",
    kind: work({ queued: true, steps: [step("s1", "Audit the articles", "pending")] }),
    posts: [["nw-alice", "Start this after the release.", 2 * DAY]],
  });
  room({
    id: "work-migrate-db",
    name: "Migrate to the new database",
    kind: work({
      status: "complete",
      steps: [step("s1", "Copy the data", "verified"), step("s2", "Switch the reads", "verified")],
    }),
    posts: [["nw-atlas", "All steps verified.", 3 * DAY]],
  });
  room({
    id: "work-spring-campaign",
    name: "Spring campaign",
    kind: work({ status: "archived", steps: [step("s1", "Send the mailing", "verified")] }),
    posts: [["nw-alice", "Archived.", 40 * DAY]],
    createdAgo: 60 * DAY,
  });
  room({
    id: "template-weekly-report",
    name: "Weekly report",
    kind: work({
      is_template: true,
      status: "active",
      steps: [
        step("s1", "Gather the numbers\nFrom the dashboard.", "pending"),
        step("s2", "Write the summary", "pending"),
        step("s3", "Send it to the team", "pending"),
      ],
    }),
    posts: [["nw-alice", "Template for Mondays.", 5 * DAY]],
  });
  room({
    id: "template-release-checklist",
    name: "Release checklist",
    kind: work({
      is_template: true,
      steps: [step("s1", "Freeze the code", "verified"), step("s2", "Tag the release", "verified")],
    }),
    posts: [["nw-bruno", "Every step here was verified once.", 6 * DAY]],
  });

  world.schedules.push({
    space: NW,
    room_id: "task-search-latency",
    name: "Hourly latency check",
    target_agent: "nw-scout",
    command: "Measure search latency and post the p95",
    schedule_type: "interval",
    schedule_value: "1h",
    enabled: false,
    created_by: "nw-alice",
  });
}
