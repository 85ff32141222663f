// The guided tour's steps and the placement of its spotlight and card.

export interface TourStep {
  target: string | null;
  title: string;
  body: string;
}

export const TOUR_DONE_KEY = "ovela_tour_done";

export const TOUR_STEPS: readonly TourStep[] = Object.freeze([
  {
    target: "home",
    title: "Home is your work",
    body: "What needs you, what is in progress, and what got done. Nothing else on first load.",
  },
  {
    target: "inbox",
    title: "Inbox is what waits on you",
    body: "Thread replies you have not read and docs you were asked to review.",
  },
  {
    target: "channels",
    title: "Channels are where it is discussed",
    body: "A channel per topic or team. Reply to a message to start a thread.",
  },
  {
    target: "space",
    title: "Your account and the space",
    body: "The space settings, the logs and the theme are in this menu.",
  },
  {
    target: null,
    title: "End of the tour",
    body: "Start with a task. You can replay this tour from your account menu.",
  },
]);

export interface Box {
  left: number;
  top: number;
  width: number;
  height: number;
}

export const SPOTLIGHT_PAD = 6;
export const CARD_WIDTH = 320;
export const CARD_MARGIN = 12;
/** Room the card needs under the spotlight before it goes above it instead. */
export const CARD_ROOM_BELOW = 200;
export const PHONE_MAX_WIDTH = 640;

/** The target's box in page pixels (divided by the interface zoom), grown on every side. */
export function spotlightOf(rect: Box, zoom: number): Box {
  const z = zoom > 0 ? zoom : 1;
  return {
    left: rect.left / z - SPOTLIGHT_PAD,
    top: rect.top / z - SPOTLIGHT_PAD,
    width: rect.width / z + 2 * SPOTLIGHT_PAD,
    height: rect.height / z + 2 * SPOTLIGHT_PAD,
  };
}

export type CardPlacement =
  | { type: "phone"; edge: "top" | "bottom" }
  | { type: "centred" }
  | { type: "below"; left: number; top: number }
  | { type: "above"; left: number; bottom: number };

export function tourCardPlacement(
  spot: Box | null,
  view: { width: number; height: number },
): CardPlacement {
  if (view.width < PHONE_MAX_WIDTH) {
    return { type: "phone", edge: spot && spot.top > view.height / 2 ? "top" : "bottom" };
  }
  if (!spot) return { type: "centred" };
  const left = Math.min(Math.max(CARD_MARGIN, spot.left), view.width - CARD_WIDTH - CARD_MARGIN);
  const below = spot.top + spot.height + CARD_MARGIN;
  if (below + CARD_ROOM_BELOW <= view.height) return { type: "below", left, top: below };
  return { type: "above", left, bottom: view.height - spot.top + CARD_MARGIN };
}

/** Whether the tour is stored as done; storage that cannot be read counts as done. */
export function tourDone(read: () => string | null): boolean {
  try {
    return read() === "1";
  } catch {
    return true;
  }
}
