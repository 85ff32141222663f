// The one-line-per-line plain text of a message's Markdown, for previews and
// quotes, and the text of an entry's parts. Pure rules.

import type { EntryWithParts } from "../core/attachmentRules";

/** The `text` of an entry's parts joined with nothing between. */
export function entryText(entry: EntryWithParts): string {
  const parts = entry.payload?.parts;
  if (!Array.isArray(parts)) return "";
  return parts.map((part) => (typeof part?.text === "string" ? part.text : "")).join("");
}

const FENCE_OPEN = /^ {0,3}(`{3,}|~{3,})/;
const THEMATIC_BREAK = /^ {0,3}([-*_])(?:[ \t]*\1){2,}[ \t]*$/;
const SETEXT_RUN = /^ {0,3}=+[ \t]*$/;
const TABLE_SEPARATOR = /^[ \t]*\|?[ \t]*:?-+:?[ \t]*(\|[ \t]*:?-+:?[ \t]*)*\|?[ \t]*$/;
const QUOTE = /^ {0,3}> ?/;
const HEADING = /^ {0,3}#{1,6}(?:[ \t]+|$)/;
const CLOSING_HASHES = /[ \t]+#+[ \t]*$|^#+[ \t]*$/;
const BULLET = /^[ \t]*[-*+][ \t]+(?:\[[ xX]\][ \t]+)?/;

function stripMarks(line: string): string {
  for (;;) {
    let next = line;
    if (QUOTE.test(next)) next = next.replace(QUOTE, "");
    else if (HEADING.test(next)) next = next.replace(HEADING, "").replace(CLOSING_HASHES, "");
    else if (BULLET.test(next)) next = next.replace(BULLET, "");
    if (next === line) return line;
    line = next;
  }
}

const LETTER_OR_DIGIT = "A-Za-z0-9";

/** Emphasis marks around non-blank content, dropped; escaped marks and marks inside words stay. */
function emphasis(mark: string, inWordStays: boolean): RegExp {
  const m = mark.replace(/[*~]/g, "\\$&");
  const before = inWordStays ? `(?<![\\\\${LETTER_OR_DIGIT}])` : "(?<!\\\\)";
  const after = inWordStays ? `(?![${LETTER_OR_DIGIT}])` : "";
  return new RegExp(`${before}${m}(?=\\S)(.*?\\S)(?<!\\\\)${m}${after}`, "g");
}

const EMPHASIS: readonly RegExp[] = [
  emphasis("**", false),
  emphasis("__", true),
  emphasis("~~", false),
  emphasis("*", true),
  emphasis("_", true),
];

const IMAGE_OR_LINK = /!?\[([^\]]*)\]\(\s*<?([^)\s>]*)>?(?:\s+(?:"[^"]*"|'[^']*'))?\s*\)/g;
const AUTOLINK = /<((?:https?:\/\/|mailto:)[^<>\s]+|[^<>\s@]+@[^<>\s@]+\.[^<>\s@]+)>/gi;
const ESCAPE = /\\([!-/:-@[-`{-~])/g;

function inlineOutsideCode(text: string): string {
  let out = text.replace(IMAGE_OR_LINK, (_, label: string, address: string) => label || address);
  out = out.replace(AUTOLINK, "$1");
  for (const pattern of EMPHASIS) {
    let previous;
    do {
      previous = out;
      out = out.replace(pattern, "$1");
    } while (out !== previous);
  }
  return out.replace(ESCAPE, "$1");
}

function inline(line: string): string {
  let out = "";
  let rest = line;
  for (;;) {
    const open = /(?<!\\)`+/.exec(rest);
    if (!open) return out + inlineOutsideCode(rest);
    const run = open[0];
    const after = rest.slice(open.index + run.length);
    const close = new RegExp(`(?<!\`)${run}(?!\`)`).exec(after);
    if (!close) {
      out += inlineOutsideCode(rest.slice(0, open.index + run.length));
      rest = after;
      continue;
    }
    out += inlineOutsideCode(rest.slice(0, open.index));
    let code = after.slice(0, close.index);
    if (code.length >= 2 && code.startsWith(" ") && code.endsWith(" ") && code.trim() !== "")
      code = code.slice(1, -1);
    out += code;
    rest = after.slice(close.index + run.length);
  }
}

/** Plain text of Markdown, line by line. */
export function toPlainText(markdown: string): string {
  const lines = markdown.replace(/\r\n/g, "\n").split("\n");
  const out: string[] = [];
  let fence: { char: string; length: number } | null = null;
  for (const line of lines) {
    if (fence) {
      const trimmed = line.trim();
      if (trimmed.length >= fence.length && [...trimmed].every((c) => c === fence!.char)) {
        fence = null;
      } else out.push(line);
      continue;
    }
    const open = FENCE_OPEN.exec(line);
    if (open) {
      fence = { char: open[1]![0]!, length: open[1]!.length };
      continue;
    }
    if (THEMATIC_BREAK.test(line) || SETEXT_RUN.test(line)) {
      out.push("");
      continue;
    }
    if (line.includes("|") && line.includes("-") && TABLE_SEPARATOR.test(line)) {
      out.push("");
      continue;
    }
    let text = stripMarks(line);
    const trimmed = text.trim();
    if (trimmed.length >= 2 && trimmed.startsWith("|") && trimmed.endsWith("|")) {
      text = trimmed
        .slice(1, -1)
        .split("|")
        .map((cell) => cell.trim())
        .join(" · ");
    }
    out.push(inline(text));
  }
  return out.join("\n");
}
