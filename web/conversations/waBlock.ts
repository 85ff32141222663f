// WhatsApp interactive messages written as a fenced "wa" block, and the tap
// replies customers send back. Pure rules.

export interface WaButton {
  id: string;
  title: string;
}

export interface WaRow {
  id: string;
  title: string;
  description?: string;
}

export interface WaSection {
  title?: string;
  rows: WaRow[];
}

export type WaBlock =
  | { type: "buttons"; buttons: WaButton[]; footer?: string }
  | { type: "list"; button: string; sections: WaSection[]; footer?: string }
  | { type: "cta_url"; text: string; url: string; footer?: string };

export type WaParse = { ok: true; body: string; block: WaBlock } | { ok: false; reason: string };

export const WA_LIMITS = {
  body: 1024,
  footer: 60,
  buttonTitle: 20,
  buttonId: 256,
  listButton: 20,
  sectionTitle: 24,
  rowTitle: 24,
  rowDescription: 72,
  rowId: 200,
  sections: 10,
  rows: 10,
  ctaText: 20,
  ctaUrl: 2000,
  minButtons: 1,
  maxButtons: 3,
} as const;

class WaProblem extends Error {}

const fail = (reason: string): never => {
  throw new WaProblem(reason);
};

type Obj = Record<string, unknown>;

const isObj = (value: unknown): value is Obj =>
  typeof value === "object" && value !== null && !Array.isArray(value);

function onlyFields(value: Obj, where: string, allowed: readonly string[]): void {
  for (const name of Object.keys(value)) {
    if (!allowed.includes(name)) fail(`${where}: unknown field ${name}`);
  }
}

function blank(value: unknown): boolean {
  return typeof value !== "string" || value.trim() === "";
}

function requiredText(value: unknown, name: string, limit: number): string {
  if (blank(value)) fail(`${name} is required`);
  const text = value as string;
  if (text.length > limit) fail(`${name} is over ${limit} characters`);
  return text;
}

function optionalText(value: unknown, name: string, limit: number): string | undefined {
  if (blank(value)) return undefined;
  return requiredText(value, name, limit);
}

function idText(value: unknown, name: string, limit: number): string {
  const id = requiredText(value, name, limit);
  if (!/^[A-Za-z0-9_.:-]+$/.test(id)) fail(`${name} may only use letters, digits and _ . : -`);
  return id;
}

function unique(ids: readonly string[], kind: "button" | "row"): void {
  if (new Set(ids).size !== ids.length) fail(`${kind} ids must be unique`);
}

function withFooter<T extends object>(block: T, value: Obj): T & { footer?: string } {
  const footer = optionalText(value.footer, "footer", WA_LIMITS.footer);
  return footer === undefined ? block : { ...block, footer };
}

function readButtons(value: Obj): WaBlock {
  onlyFields(value, "buttons", ["type", "buttons", "footer"]);
  const list = value.buttons;
  const { minButtons: min, maxButtons: max } = WA_LIMITS;
  if (!Array.isArray(list) || list.length < min || list.length > max)
    fail(`buttons needs ${min}-${max} buttons`);
  const buttons = (list as unknown[]).map((item, i) => {
    const n = i + 1;
    if (!isObj(item)) return fail(`button ${n} is not an object`);
    onlyFields(item, `button ${n}`, ["id", "title"]);
    return {
      id: idText(item.id, `button ${n} id`, WA_LIMITS.buttonId),
      title: requiredText(item.title, `button ${n} title`, WA_LIMITS.buttonTitle),
    };
  });
  unique(
    buttons.map((b) => b.id),
    "button",
  );
  return withFooter({ type: "buttons" as const, buttons }, value);
}

function readRow(item: unknown, where: string): WaRow {
  if (!isObj(item)) return fail(`${where} is not an object`);
  onlyFields(item, where, ["id", "title", "description"]);
  const row: WaRow = {
    id: idText(item.id, `${where} id`, WA_LIMITS.rowId),
    title: requiredText(item.title, `${where} title`, WA_LIMITS.rowTitle),
  };
  const description = optionalText(
    item.description,
    `${where} description`,
    WA_LIMITS.rowDescription,
  );
  return description === undefined ? row : { ...row, description };
}

function readList(value: Obj): WaBlock {
  onlyFields(value, "list", ["type", "button", "sections", "footer"]);
  const button = requiredText(value.button, "list button", WA_LIMITS.listButton);
  const list = value.sections;
  if (!Array.isArray(list) || list.length < 1 || list.length > WA_LIMITS.sections)
    fail(`list needs 1-${WA_LIMITS.sections} sections`);
  const many = (list as unknown[]).length > 1;
  let rowCount = 0;
  const sections = (list as unknown[]).map((item, i) => {
    const n = i + 1;
    if (!isObj(item)) return fail(`section ${n} is not an object`);
    onlyFields(item, `section ${n}`, ["title", "rows"]);
    const title = many
      ? requiredText(item.title, `section ${n} title`, WA_LIMITS.sectionTitle)
      : optionalText(item.title, `section ${n} title`, WA_LIMITS.sectionTitle);
    if (!Array.isArray(item.rows) || item.rows.length === 0) fail(`section ${n} needs a row`);
    const rows = (item.rows as unknown[]).map((row, j) =>
      readRow(row, `section ${n} row ${j + 1}`),
    );
    rowCount += rows.length;
    if (rowCount > WA_LIMITS.rows) fail(`list has over ${WA_LIMITS.rows} rows`);
    return title === undefined ? { rows } : { title, rows };
  });
  unique(
    sections.flatMap((s) => s.rows.map((r) => r.id)),
    "row",
  );
  return withFooter({ type: "list" as const, button, sections }, value);
}

function readCta(value: Obj): WaBlock {
  onlyFields(value, "cta_url", ["type", "text", "url", "footer"]);
  const text = requiredText(value.text, "cta text", WA_LIMITS.ctaText);
  const url = requiredText(value.url, "cta url", WA_LIMITS.ctaUrl);
  let https = false;
  try {
    https = new URL(url).protocol === "https:";
  } catch {
    https = false;
  }
  if (!https || /\s/.test(url)) fail("cta url must be https");
  return withFooter({ type: "cta_url" as const, text, url }, value);
}

interface Fence {
  start: number;
  end: number;
  content: string;
}

function waFences(lines: readonly string[]): Fence[] {
  const found: Fence[] = [];
  for (let i = 0; i < lines.length; i++) {
    const open = /^```([^`]*)$/.exec(lines[i]!);
    if (!open) continue;
    let close = i + 1;
    while (close < lines.length && !/^```[ \t]*$/.test(lines[close]!)) close++;
    if (close >= lines.length) break;
    if (open[1]!.trim() === "wa")
      found.push({ start: i, end: close, content: lines.slice(i + 1, close).join("\n") });
    i = close;
  }
  return found;
}

/** The "wa" block of a text: null without one, else the parsed block or why it fails. */
export function parseWaBlock(text: string): WaParse | null {
  const lines = text.replace(/\r\n/g, "\n").split("\n");
  const fences = waFences(lines);
  if (fences.length === 0) return null;
  try {
    if (fences.length > 1) fail("more than one wa block");
    const fence = fences[0]!;
    const body = [...lines.slice(0, fence.start), ...lines.slice(fence.end + 1)].join("\n").trim();
    if (body === "") fail("body text is required");
    if (body.length > WA_LIMITS.body) fail(`body is over ${WA_LIMITS.body} characters`);
    let value: unknown;
    try {
      value = JSON.parse(fence.content);
    } catch {
      return fail("not valid JSON");
    }
    if (!isObj(value)) return fail("not a JSON object");
    const block =
      value.type === "buttons"
        ? readButtons(value)
        : value.type === "list"
          ? readList(value)
          : value.type === "cta_url"
            ? readCta(value)
            : fail("type must be buttons, list or cta_url");
    return { ok: true, body, block };
  } catch (error) {
    if (error instanceof WaProblem) return { ok: false, reason: error.message };
    throw error;
  }
}

export interface WaReply {
  type: "button" | "list";
  id: string;
  title: string;
  context_id?: string;
  reply_to?: number;
}

/** The customer's tap reply carried in an entry's data part, or null. */
export function waReplyOf(parts: unknown): WaReply | null {
  if (!Array.isArray(parts)) return null;
  for (const part of parts) {
    if (!isObj(part) || part.kind !== "data" || !isObj(part.data)) continue;
    const reply = part.data.wa_reply;
    if (!isObj(reply)) continue;
    if (reply.type !== "button" && reply.type !== "list") continue;
    if (typeof reply.id !== "string" || typeof reply.title !== "string") continue;
    const out: WaReply = { type: reply.type, id: reply.id, title: reply.title };
    if (typeof reply.context_id === "string") out.context_id = reply.context_id;
    if (Number.isInteger(reply.reply_to)) out.reply_to = reply.reply_to as number;
    return out;
  }
  return null;
}

/** The text without a trailing "[tap:…]" marker, unless that would leave nothing. */
export function stripTapMarker(text: string): string {
  const stripped = text.replace(/\s*\[tap:[^\]]*\]\s*$/, "");
  return stripped === "" ? text : stripped;
}

export function waListRowCount(block: Extract<WaBlock, { type: "list" }>): number {
  return block.sections.reduce((sum, s) => sum + s.rows.length, 0);
}
