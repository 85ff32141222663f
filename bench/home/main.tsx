// The home benchmark's page: the real HomePage (Home tab or Work tab) or
// WorksPage over a real dashboard store holding 2000 rooms, or no page at all
// (the baseline). window.bench delivers bursts of stream entries into the
// store and answers the main-thread time until the next frame.

import { useSyncExternalStore, type ReactNode } from "react";
import { createRoot } from "react-dom/client";
import { MemoryRouter } from "react-router";
import "../../web/ui/styles.css";
import { SessionValuesProvider } from "../../web/core/AuthProvider";
import { DashboardValuesProvider } from "../../web/core/DashboardProvider";
import { DashboardStore } from "../../web/core/dashboardStore";
import type { EngineRoom } from "../../web/core/dashboardRules";
import { quietDashboardEffects } from "../../web/core/testing/dashboardEffects";
import { ToastProvider } from "../../web/ui/ToastProvider";
import { HomePage } from "../../web/home/HomePage";
import { WorksPage } from "../../web/home/WorksPage";

const T0 = Date.now() - 86_400_000;
const EVENTS = 1000;
const view = new URLSearchParams(location.search).get("view") ?? "none";

localStorage.setItem("ovela_tour_done", "1");

const TASK_STATUSES = ["todo", "in_progress", "blocked", "done", "cancelled"];
const DOC_STATUSES = ["draft", "in_review", "approved", "archived"];
const STEP_STATUSES = ["verified", "in_progress", "pending", "awaiting_verification", "skipped"];

function roomsOf(): EngineRoom[] {
  const rooms: EngineRoom[] = [];
  const add = (n: number, make: (i: number) => EngineRoom) => {
    for (let i = 0; i < n; i++) rooms.push(make(i));
  };
  const at = () => T0 + rooms.length * 1000;
  add(800, (i) => ({
    id: `task-${i}`,
    name: `Task ${i}`,
    kind: {
      type: "task",
      task_status: TASK_STATUSES[i % 5]!,
      priority: ["low", "medium", "high", "urgent"][i % 4]!,
      assignees: [`bot-${i % 7}`],
    },
    last_activity_at: at(),
    unread_count: i % 9 === 0 ? 2 : 0,
    thread_unread_count: 0,
  }));
  add(300, (i) => ({
    id: `doc-${i}`,
    name: `Doc ${i}`,
    kind: {
      type: "doc",
      status: DOC_STATUSES[i % 4]!,
      owner: `bot-${i % 7}`,
      reviewers: ["me"],
      version_count: i % 6,
      updated_at_ms: at(),
    },
    last_activity_at: at(),
    unread_count: 0,
    thread_unread_count: 0,
  }));
  add(500, (i) => ({
    id: `work-${i}`,
    name: `Work ${i}`,
    kind: {
      type: "steps",
      owner: `bot-${i % 7}`,
      is_template: i % 25 === 0,
      queued: i % 10 === 1,
      status: i % 11 === 0 ? "complete" : "active",
      steps: Array.from({ length: 3 + (i % 10) }, (_, s) => ({
        id: `s${s}`,
        description: `Step ${s} of work ${i}`,
        status: STEP_STATUSES[(i + s) % 5]!,
      })),
    },
    last_activity_at: at(),
    unread_count: 0,
    thread_unread_count: 0,
  }));
  add(300, (i) => ({
    id: `channel-${i}`,
    name: `channel-${i}`,
    kind: { type: "channel", description: `Channel ${i}` },
    last_activity_at: at(),
    unread_count: i % 4,
    thread_unread_count: 0,
  }));
  add(100, (i) => ({
    id: `dm.me.p${i}`,
    name: `Person ${i}`,
    kind: null,
    last_activity_at: at(),
    unread_count: i % 3,
    thread_unread_count: 0,
  }));
  return rooms;
}

const rooms = roomsOf();
const store = new DashboardStore({
  space: "bench",
  me: "me",
  signedIn: true,
  effects: quietDashboardEffects(),
});
store.applyRoomList(rooms, 0);

function StoreValues({ children }: { children: ReactNode }) {
  const slice = useSyncExternalStore(store.subscribe, store.getRooms);
  const agents = useSyncExternalStore(store.subscribe, store.getAgents);
  return (
    <DashboardValuesProvider
      rooms={slice}
      agents={{ agents: agents.agents, onlineAgents: agents.onlineAgents, currentAgentId: "me" }}
    >
      {children}
    </DashboardValuesProvider>
  );
}

const session = {
  token: "bench",
  refreshToken: null,
  space: "bench",
  agentId: "me",
  sessionToken: null,
  user: { id: 1, name: "Bench Person", email: "bench@example.org" },
  org: { id: 1, name: "Bench", space_id: "bench", product: "teams" },
  orgs: [],
};

const paths: Record<string, string> = {
  home: "/dashboard",
  work: "/dashboard?tab=work&filter=tasks",
  works: "/dashboard/works",
};

if (view !== "none") {
  createRoot(document.getElementById("root")!).render(
    <MemoryRouter initialEntries={[paths[view]!]}>
      <SessionValuesProvider session={session}>
        <ToastProvider>
          <StoreValues>
            {/* The tab pane of a wide window: the page fills it and scrolls inside it. */}
            <div style={{ position: "absolute", inset: 0, overflowY: "auto" }}>
              {view === "works" ? <WorksPage /> : <HomePage />}
            </div>
          </StoreValues>
        </ToastProvider>
      </SessionValuesProvider>
    </MemoryRouter>,
  );
}

const nextIndex = new Map<string, number>();

/** One burst: entries over rooms chosen by a seeded walk, with rising indexes and times. */
function burst(run: number) {
  let x = 9973 * (run + 1);
  return Array.from({ length: EVENTS }, (_, i) => {
    x = (Math.imul(x, 1103515245) + 12345) >>> 0;
    const room = rooms[x % rooms.length]!.id as string;
    const index = (nextIndex.get(room) ?? 0) + 1;
    nextIndex.set(room, index);
    return {
      room_id: room,
      entry: {
        global_index: index,
        sender: `p${i % 50}`,
        timestamp_ms: Date.now() + i,
        payload: { type: "message", parts: [{ kind: "text", text: `message ${run}.${i}` }] },
      },
    };
  });
}

/** Resolves after the next frame has been drawn, with the time it was reached. */
function afterNextFrame(): Promise<number> {
  return new Promise((done) =>
    requestAnimationFrame(() => {
      const channel = new MessageChannel();
      channel.port1.onmessage = () => done(performance.now());
      channel.port2.postMessage(0);
    }),
  );
}

const bench = {
  ready: new Promise((done) => setTimeout(done, 500)).then(() => undefined),
  async burst(run: number) {
    const events = burst(run);
    await afterNextFrame();
    const start = performance.now();
    for (const event of events) store.ingestEntry(event as never);
    return (await afterNextFrame()) - start;
  },
};
Object.assign(window, { bench });
