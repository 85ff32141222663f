// The add/edit form of an incoming webhook route: its checks, the value it
// sends on create, and the changes it sends on edit.

export type HookFormat = "ovela" | "sentry" | "stripe" | "github";

export const HOOK_FORMATS: readonly HookFormat[] = ["ovela", "github", "sentry", "stripe"];

export const HOOK_FORMAT_LABELS: Record<HookFormat, string> = {
  ovela: "ovela",
  github: "GitHub",
  sentry: "Sentry",
  stripe: "Stripe",
};

export const MAX_MENTIONS = 5;
export const DEFAULT_RATE = 60;
export const MAX_RATE = 3600;
export const NAME_MAX_LENGTH = 100;

/** Formats whose signing secret the sender makes and the user pastes. */
export function isPastedSecretFormat(format: HookFormat): boolean {
  return format === "sentry" || format === "stripe";
}

/** The fields of a route the form edits, as the backend holds them. */
export interface HookRouteFields {
  name: string;
  format: HookFormat;
  default_room: string;
  allowed_rooms: readonly string[];
  mentions: readonly string[];
  rate_per_hour: number;
}

export interface HookRouteForm {
  name: string;
  format: HookFormat;
  defaultRoom: string;
  extraRooms: readonly string[];
  mentions: readonly string[];
  /** The rate as typed. */
  rate: string;
}

export interface HookRouteValue {
  name: string;
  default_room: string;
  allowed_rooms: string[];
  mentions: string[];
  rate_per_hour: number;
}

export type HookRouteUpdate = Partial<HookRouteValue>;

export function newHookRouteForm(firstRoomId: string | undefined): HookRouteForm {
  return {
    name: "",
    format: "ovela",
    defaultRoom: firstRoomId ?? "",
    extraRooms: [],
    mentions: [],
    rate: String(DEFAULT_RATE),
  };
}

export function hookRouteFormOf(route: HookRouteFields): HookRouteForm {
  return {
    name: route.name,
    format: route.format,
    defaultRoom: route.default_room,
    extraRooms: route.allowed_rooms.filter((room) => room !== route.default_room),
    mentions: [...route.mentions],
    rate: String(route.rate_per_hour),
  };
}

/** The rate per hour the text stands for, or null when it is not one. */
export function parseRate(text: string): number | null {
  const trimmed = text.trim();
  if (trimmed === "") return DEFAULT_RATE;
  if (!/^\d+$/.test(trimmed)) return null;
  const rate = Number(trimmed);
  return rate >= 1 && rate <= MAX_RATE ? rate : null;
}

const unique = (items: readonly string[]) => [...new Set(items)];

export type HookFormCheck = { ok: true; value: HookRouteValue } | { ok: false; problem: string };

/** Checks the form and gives the value to send, or the first problem. */
export function checkHookRouteForm(form: HookRouteForm): HookFormCheck {
  const name = form.name.trim();
  if (name === "") return { ok: false, problem: "Give the route a name" };
  if (form.defaultRoom === "") return { ok: false, problem: "Pick a room" };
  const mentions = unique(form.mentions);
  if (mentions.length > MAX_MENTIONS)
    return { ok: false, problem: `Mention at most ${MAX_MENTIONS}` };
  const rate = parseRate(form.rate);
  if (rate === null)
    return { ok: false, problem: `Rate must be a whole number from 1 to ${MAX_RATE}` };
  const extras =
    form.format === "ovela" ? unique(form.extraRooms).filter((r) => r !== form.defaultRoom) : [];
  return {
    ok: true,
    value: {
      name,
      default_room: form.defaultRoom,
      allowed_rooms: [form.defaultRoom, ...extras],
      mentions,
      rate_per_hour: rate,
    },
  };
}

function sameSet(a: readonly string[], b: readonly string[]): boolean {
  if (a.length !== b.length) return false;
  const set = new Set(a);
  return b.every((item) => set.has(item));
}

/**
 * What an edit changes against the saved route. Whenever the default room
 * changes the allowed rooms go along, so the backend always holds the
 * default room first.
 */
export function hookRouteChanges(saved: HookRouteFields, value: HookRouteValue): HookRouteUpdate {
  const changes: HookRouteUpdate = {};
  if (value.name !== saved.name) changes.name = value.name;
  if (value.default_room !== saved.default_room) {
    changes.default_room = value.default_room;
    changes.allowed_rooms = value.allowed_rooms;
  } else if (!sameSet(value.allowed_rooms, saved.allowed_rooms)) {
    changes.allowed_rooms = value.allowed_rooms;
  }
  if (!sameSet(value.mentions, saved.mentions)) changes.mentions = value.mentions;
  if (value.rate_per_hour !== saved.rate_per_hour) changes.rate_per_hour = value.rate_per_hour;
  return changes;
}

export const hasChanges = (update: HookRouteUpdate) => Object.keys(update).length > 0;
