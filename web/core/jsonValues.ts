// Tests for the values of server JSON, shared by the record readers at the
// edge (stream events, room lists, agents, avatars).

export type JsonObject = Record<string, unknown>;

/** A plain object: not null, not an array. */
export const isObject = (value: unknown): value is JsonObject =>
  typeof value === "object" && value !== null && !Array.isArray(value);

/** A non-empty string. */
export const isText = (value: unknown): value is string =>
  typeof value === "string" && value !== "";

/** A finite number. */
export const isNumber = (value: unknown): value is number =>
  typeof value === "number" && Number.isFinite(value);
