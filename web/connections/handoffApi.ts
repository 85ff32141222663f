// The app backend's hand-off of one WhatsApp customer room: read it, take
// the conversation over, hand it back to the AI. Errors are WaApiError.

import { readHandoffState, type HandoffState } from "./handoffState";
import { WaApiError, waRequest } from "./waRequest";

const pathOf = (room: string) => `/api/wa/rooms/${encodeURIComponent(room)}/handoff`;

function stateFrom(answer: unknown): HandoffState {
  const state = readHandoffState(answer);
  if (!state) throw new WaApiError(502, "The hand-off answer could not be read");
  return state;
}

const post = async (room: string, action: "take" | "release"): Promise<HandoffState> =>
  stateFrom(await waRequest(pathOf(room), { method: "POST", body: JSON.stringify({ action }) }));

export const handoffApi = {
  get: async (room: string, init: { signal?: AbortSignal } = {}): Promise<HandoffState> =>
    stateFrom(await waRequest(pathOf(room), { method: "GET", signal: init.signal })),
  take: (room: string): Promise<HandoffState> => post(room, "take"),
  release: (room: string): Promise<HandoffState> => post(room, "release"),
};
