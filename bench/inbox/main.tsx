// The customer inbox benchmark page. Both inboxes get the same room list,
// read from the engine before mounting: "?impl=ours" mounts the real
// WaInboxView over fixed dashboard values; "?impl=naive" mounts an inbox
// that renders every row and stores each hand-off answer with a state
// update of its own. The page records frame times, when the first rows are
// painted and when every status has arrived, for the driver (bench/inbox.mjs).

import { memo, StrictMode, useEffect, useState } from "react";
import { createRoot, type Root } from "react-dom/client";
import { BrowserRouter } from "react-router";
import "../../web/ui/styles.css";
import { DashboardValuesProvider } from "../../web/core/DashboardProvider";
import { buildRoomList, readEngineRooms, type RoomListEntry } from "../../web/core/dashboardRules";
import { runPool } from "../../web/core/runPool";
import { isWhatsAppRoom, sortByActivity } from "../../web/core/roomRecords";
import WaInboxView from "../../web/connections/WaInboxView";
import { handoffApi } from "../../web/connections/handoffApi";
import { customerStatus, CUSTOMER_STATUS_LOOKS } from "../../web/connections/customerStatus";
import type { HandoffState } from "../../web/connections/handoffState";
import { ThemeProvider } from "../../web/shell/ThemeProvider";
import { frameTimes } from "../frameTimes";

const impl = new URLSearchParams(location.search).get("impl") ?? "ours";
const engine = import.meta.env.OVELA_ENGINE_ORIGIN as string;

// Hand-off answers that have arrived, counted at the fetch.
let answered = 0;
const plainFetch = window.fetch.bind(window);
window.fetch = async (input, init) => {
  const response = await plainFetch(input, init);
  const url = typeof input === "string" ? input : input instanceof URL ? input.href : input.url;
  if (url.includes("/handoff")) answered += 1;
  return response;
};

let rooms: RoomListEntry[] = [];
let root: Root | null = null;

const NaiveRow = memo(function NaiveRow({
  room,
  state,
}: {
  room: RoomListEntry;
  state: HandoffState | null | undefined;
}) {
  const label = CUSTOMER_STATUS_LOOKS[customerStatus(state)].label;
  return (
    <button
      type="button"
      data-testid="wa-customer-row"
      aria-label={`Open conversation with ${room.name}, ${label}`}
      className="flex w-full items-center gap-3 border-b px-4 py-2.5 text-left"
    >
      <span className="min-w-0 flex-1">
        <span className="block truncate text-sm font-medium">{room.name}</span>
        <span className="block truncate text-[12.5px]">{room.last_message?.text ?? ""}</span>
      </span>
      <span className="text-xs">{label}</span>
    </button>
  );
});

/** Every customer row in the DOM, and one state update per answer. */
function NaiveInbox() {
  const [states, setStates] = useState<ReadonlyMap<string, HandoffState | null>>(new Map());
  const customers = sortByActivity(rooms.filter(isWhatsAppRoom));
  useEffect(() => {
    const ctrl = new AbortController();
    void runPool(customers, 4, async (room) => {
      let state: HandoffState | null;
      try {
        state = await handoffApi.get(room.room_id, { signal: ctrl.signal });
      } catch {
        state = null;
      }
      if (!ctrl.signal.aborted) setStates((was) => new Map(was).set(room.room_id, state));
    });
    return () => ctrl.abort();
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);
  return (
    <main aria-label="WhatsApp customer inbox" style={{ height: "100vh", overflowY: "auto" }}>
      {customers.map((room) => (
        <NaiveRow key={room.room_id} room={room} state={states.get(room.room_id)} />
      ))}
    </main>
  );
}

const nextFrame = () => new Promise<number>((done) => requestAnimationFrame(done));
/** Two frames: what the first changed has been painted. */
const painted = async () => {
  await nextFrame();
  return nextFrame();
};

const rowsInDom = () => document.querySelectorAll('[data-testid="wa-customer-row"]');
const checking = () =>
  [...rowsInDom()].some((row) => row.getAttribute("aria-label")?.includes("Checking…"));

const bench = {
  impl,
  /** Reads the room list from the engine; answers the number of customer rooms. */
  async load(space: string): Promise<number> {
    const res = await plainFetch(`${engine}/v1/spaces/${space}/rooms`, {
      headers: { Authorization: `Bearer ${localStorage.getItem("ovela_token")}` },
    });
    const engineRooms = readEngineRooms(await res.json());
    rooms = buildRoomList(engineRooms, [], { activeRoom: null, fetchSeq: 0 });
    return rooms.filter(isWhatsAppRoom).length;
  },
  /**
   * Mounts the inbox; answers the time from mount to the first rows painted
   * and from mount to every status shown (ms), with the frame times between.
   */
  async run(total: number, timeoutMs: number) {
    answered = 0;
    const start = performance.now();
    root = createRoot(document.getElementById("root")!);
    root.render(
      <StrictMode>
        {impl === "naive" ? (
          <NaiveInbox />
        ) : (
          <BrowserRouter>
            <ThemeProvider>
              <DashboardValuesProvider
                rooms={{ rooms }}
                agents={{ currentAgentId: localStorage.getItem("ovela_agent") }}
              >
                <div style={{ height: "100vh" }}>
                  <WaInboxView />
                </div>
              </DashboardValuesProvider>
            </ThemeProvider>
          </BrowserRouter>
        )}
      </StrictMode>,
    );
    while (rowsInDom().length === 0) await nextFrame();
    const firstRowsMs = (await painted()) - start;
    frameTimes.start();
    const until = start + timeoutMs;
    let allMs: number | null = null;
    while (performance.now() < until) {
      await nextFrame();
      if (answered >= total && !checking()) {
        allMs = (await painted()) - start;
        break;
      }
    }
    const frames = frameTimes.stop();
    return { firstRowsMs, allMs, frames, domRows: rowsInDom().length };
  },
};

declare global {
  interface Window {
    inboxBench: typeof bench;
  }
}
window.inboxBench = bench;
