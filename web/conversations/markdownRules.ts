// Rules of the message renderer that need no React: the shortened label of
// a bare link, the front matter box, the code fence languages and which
// links may be followed. Pure rules.

export const LINK_LABEL_LIMIT = 48;

/** The label of a link whose text is its address: host and the two ends of the path. */
export function linkLabel(address: string, limit: number = LINK_LABEL_LIMIT): string {
  let url: URL;
  try {
    url = new URL(address);
  } catch {
    return address;
  }
  if (url.protocol !== "http:" && url.protocol !== "https:") return address;
  const host = url.host.replace(/^www\./, "");
  const path = url.pathname === "/" ? "" : url.pathname.replace(/\/$/, "");
  const mark = url.search !== "" || url.hash !== "" ? "…" : "";
  if (host.length + path.length <= limit) return host + path + mark;
  const room = limit - host.length - 1;
  if (room < 8) return `${host.length > limit - 1 ? host.slice(0, limit - 1) : host}…`;
  const head = Math.ceil(room / 2);
  const tail = room - head;
  return `${host}${path.slice(0, head)}…${tail > 0 ? path.slice(-tail) : ""}${mark}`;
}

/** Why a link may not be followed, as the warning to log, or null when it may. */
export function linkRefusal(address: string): "Invalid URL:" | "Blocked non-http(s) URL:" | null {
  let url: URL;
  try {
    url = new URL(address);
  } catch {
    return "Invalid URL:";
  }
  return url.protocol === "http:" || url.protocol === "https:" ? null : "Blocked non-http(s) URL:";
}

export interface FrontMatter {
  fields: [key: string, value: string][];
  body: string;
}

const FENCE_LINE = /^---[ \t]*$/;
const KEY_LINE = /^([A-Za-z_][A-Za-z0-9_-]*):(.*)$/;
const BLOCK_MARKS = new Set(["|", ">", "|-", ">-"]);

function frontValue(raw: string): string {
  const value = raw.trim();
  if (BLOCK_MARKS.has(value)) return "";
  const quote = value[0];
  if (value.length >= 2 && (quote === '"' || quote === "'") && value.endsWith(quote))
    return value.slice(1, -1);
  return value;
}

/** The key/value block at the very start of a text, or null when there is none. */
export function parseFrontMatter(text: string): FrontMatter | null {
  const lines = text.split("\n").map((line) => line.replace(/\r$/, ""));
  if (lines.length < 3 || !FENCE_LINE.test(lines[0]!)) return null;
  const fields: [string, string][] = [];
  for (let i = 1; i < lines.length; i++) {
    const line = lines[i]!;
    if (FENCE_LINE.test(line)) {
      if (fields.length === 0) return null;
      return { fields, body: lines.slice(i + 1).join("\n") };
    }
    if (line.trim() === "") continue;
    const key = KEY_LINE.exec(line);
    if (key) {
      fields.push([key[1]!, frontValue(key[2]!)]);
      continue;
    }
    if (/^[ \t]/.test(line) && fields.length > 0) {
      const last = fields[fields.length - 1]!;
      const more = line.trim();
      last[1] = last[1] === "" ? more : `${last[1]} ${more}`;
      continue;
    }
    return null;
  }
  return null;
}

export const CODE_LANGUAGES = [
  "bash",
  "c",
  "cpp",
  "csharp",
  "css",
  "diff",
  "docker",
  "go",
  "graphql",
  "java",
  "javascript",
  "json",
  "jsx",
  "kotlin",
  "markdown",
  "markup",
  "php",
  "python",
  "ruby",
  "rust",
  "scss",
  "sql",
  "swift",
  "toml",
  "tsx",
  "typescript",
  "yaml",
] as const;

export type CodeLanguage = (typeof CODE_LANGUAGES)[number];

const ALIASES: Readonly<Record<string, CodeLanguage>> = {
  sh: "bash",
  shell: "bash",
  zsh: "bash",
  "c++": "cpp",
  cs: "csharp",
  dockerfile: "docker",
  golang: "go",
  html: "markup",
  xml: "markup",
  svg: "markup",
  js: "javascript",
  mjs: "javascript",
  cjs: "javascript",
  ts: "typescript",
  kt: "kotlin",
  md: "markdown",
  py: "python",
  rb: "ruby",
  rs: "rust",
  yml: "yaml",
};

/** The highlighter language of a fence's name, or null for plain text. */
export function codeLanguage(name: string): CodeLanguage | null {
  const lower = name.toLowerCase();
  if ((CODE_LANGUAGES as readonly string[]).includes(lower)) return lower as CodeLanguage;
  return ALIASES[lower] ?? null;
}

/** The fence's language from a class "language-<name>", or null. */
export function fenceLanguage(className: string | undefined): string | null {
  const match = /(?:^|\s)language-(\S+)/.exec(className ?? "");
  return match ? match[1]! : null;
}
