#!/usr/bin/env node
// Writes web/ui/icons.ts, the glyph table of the UI kit, from the drawings of
// the lucide package (a development dependency; ISC licence, kept in the
// generated file). Each glyph becomes one stroked path on the 24-unit grid;
// the dot-only glyphs (more, moreVertical, grip) become filled dots.
// Run: node scripts/gen-icons.mjs
import { readFileSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { fileURLToPath } from "node:url";
import * as lucide from "lucide";
import * as prettier from "prettier";

// Our name -> the lucide drawing it is made from.
const GLYPHS = {
  chevronLeft: "ChevronLeft",
  chevronRight: "ChevronRight",
  chevronDown: "ChevronDown",
  chevronUp: "ChevronUp",
  arrowRight: "ArrowRight",
  arrowUp: "ArrowUp",
  swap: "ArrowLeftRight",
  close: "X",
  plus: "Plus",
  minus: "Minus",
  check: "Check",
  more: "Ellipsis",
  moreVertical: "EllipsisVertical",
  grip: "GripVertical",
  menu: "Menu",
  sidebar: "PanelLeft",
  search: "Search",
  edit: "Pencil",
  trash: "Trash2",
  copy: "Copy",
  download: "Download",
  refresh: "RefreshCw",
  link: "Link",
  send: "SendHorizontal",
  reply: "Reply",
  react: "SmilePlus",
  archive: "Archive",
  logout: "LogOut",
  ban: "Ban",
  docAdd: "FilePlus",
  alignLeft: "TextAlignStart",
  alignCenter: "TextAlignCenter",
  alignRight: "TextAlignEnd",
  alignJustify: "TextAlignJustify",
  listOrdered: "ListOrdered",
  checklist: "ListChecks",
  quote: "TextQuote",
  codeBlock: "SquareCode",
  diagram: "Workflow",
  table: "Table",
  image: "Image",
  home: "House",
  inbox: "Inbox",
  thread: "MessagesSquare",
  channel: "MessageSquare",
  task: "SquareCheckBig",
  doc: "FileText",
  skill: "Sparkles",
  layers: "Layers",
  user: "User",
  users: "Users",
  bot: "Bot",
  terminal: "Terminal",
  building: "Building2",
  store: "Store",
  settings: "Settings",
  list: "List",
  chart: "ChartColumn",
  code: "CodeXml",
  book: "BookOpen",
  map: "Map",
  card: "CreditCard",
  coin: "Coins",
  page: "File",
  mail: "Mail",
  bell: "Bell",
  bellOff: "BellOff",
  sun: "Sun",
  moon: "Moon",
  lock: "Lock",
  globe: "Globe",
  key: "KeyRound",
  shield: "Shield",
  clock: "Clock",
  history: "History",
  play: "Play",
  branch: "GitBranch",
  hash: "Hash",
  bug: "Bug",
  cube: "Box",
  at: "AtSign",
  chip: "Cpu",
  pullRequest: "GitPullRequest",
  cloud: "Cloud",
  repo: "FolderGit2",
  webhook: "Webhook",
  plug: "Plug",
  route: "Route",
  phone: "Phone",
  incoming: "PhoneIncoming",
  unavailable: "CircleOff",
  info: "Info",
  alert: "CircleAlert",
  warning: "TriangleAlert",
  statusDone: "CircleCheck",
  statusPartial: "CircleDotDashed",
  statusPending: "CircleDashed",
  readTick: "CheckCheck",
};

const DOT_ONLY = new Set(["more", "moreVertical", "grip"]);
const DOT_RADIUS = 1.75;

const num = (v) => Number(v);
const fmt = (v) => String(Math.round(v * 1000) / 1000);

function points(text) {
  const values = text
    .trim()
    .split(/[\s,]+/)
    .map(num);
  const out = [];
  for (let i = 0; i + 1 < values.length; i += 2)
    out.push(`${fmt(values[i])} ${fmt(values[i + 1])}`);
  return out;
}

function ellipse(cx, cy, rx, ry) {
  return `M${fmt(cx - rx)} ${fmt(cy)}a${fmt(rx)} ${fmt(ry)} 0 1 0 ${fmt(2 * rx)} 0a${fmt(rx)} ${fmt(ry)} 0 1 0 ${fmt(-2 * rx)} 0`;
}

function rect(a) {
  const x = num(a.x ?? 0);
  const y = num(a.y ?? 0);
  const w = num(a.width);
  const h = num(a.height);
  const rx = Math.min(num(a.rx ?? a.ry ?? 0), w / 2);
  const ry = Math.min(num(a.ry ?? a.rx ?? 0), h / 2);
  if (rx === 0 || ry === 0) return `M${fmt(x)} ${fmt(y)}h${fmt(w)}v${fmt(h)}h${fmt(-w)}z`;
  const arc = (dx, dy) => `a${fmt(rx)} ${fmt(ry)} 0 0 1 ${fmt(dx)} ${fmt(dy)}`;
  return (
    `M${fmt(x + rx)} ${fmt(y)}h${fmt(w - 2 * rx)}${arc(rx, ry)}v${fmt(h - 2 * ry)}${arc(-rx, ry)}` +
    `h${fmt(-(w - 2 * rx))}${arc(-rx, -ry)}v${fmt(-(h - 2 * ry))}${arc(rx, -ry)}z`
  );
}

// A drawing's first relative moveto is absolute; once joined to others it
// would not be, so it is rewritten as an absolute moveto (and the relative
// line-tos that may follow it keep their meaning).
function absoluteStart(d) {
  const m = /^\s*m\s*(-?(?:\d+\.?\d*|\.\d+))[\s,]*(-?(?:\d+\.?\d*|\.\d+))\s*,?(.*)$/s.exec(d);
  if (!m) return d;
  const rest = m[3];
  return `M${m[1]} ${m[2]}${/^[-.\d]/.test(rest) ? `l${rest}` : rest}`;
}

function toPath([tag, a]) {
  switch (tag) {
    case "path":
      return absoluteStart(a.d);
    case "line":
      return `M${fmt(num(a.x1))} ${fmt(num(a.y1))}L${fmt(num(a.x2))} ${fmt(num(a.y2))}`;
    case "polyline":
    case "polygon": {
      const [first, ...rest] = points(a.points);
      return `M${first}${rest.map((p) => `L${p}`).join("")}${tag === "polygon" ? "z" : ""}`;
    }
    case "circle":
      return ellipse(num(a.cx), num(a.cy), num(a.r), num(a.r));
    case "ellipse":
      return ellipse(num(a.cx), num(a.cy), num(a.rx), num(a.ry));
    case "rect":
      return rect(a);
    default:
      throw new Error(`unsupported element ${tag}`);
  }
}

const entries = [];
for (const [name, source] of Object.entries(GLYPHS)) {
  const node = lucide[source];
  if (!Array.isArray(node)) throw new Error(`no drawing ${source} for ${name}`);
  if (DOT_ONLY.has(name)) {
    const dots = node.map(([tag, a]) => {
      if (tag !== "circle") throw new Error(`${name}: expected dots only`);
      return `[${fmt(num(a.cx))}, ${fmt(num(a.cy))}, ${DOT_RADIUS}]`;
    });
    entries.push(`  ${name}: { d: "", dots: [${dots.join(", ")}] },`);
  } else {
    entries.push(`  ${name}: { d: ${JSON.stringify(node.map(toPath).join(""))} },`);
  }
}

const require = createRequire(import.meta.url);
const licence = readFileSync(require.resolve("lucide/LICENSE"), "utf8")
  .trimEnd()
  .split("\n")
  .map((line) => ` * ${line}`.trimEnd())
  .join("\n");

const out = `// Generated by scripts/gen-icons.mjs; do not edit by hand.
// The glyph drawings come from the lucide icon set:
/*
${licence}
 */

/** One glyph on the 24-unit grid: a stroked path and filled dots (cx, cy, r). */
export interface Glyph {
  readonly d: string;
  readonly dots?: readonly (readonly [number, number, number])[];
}

export const ICONS = {
${entries.join("\n")}
} as const satisfies Record<string, Glyph>;

export type IconName = keyof typeof ICONS;
`;

const target = fileURLToPath(new URL("../web/ui/icons.ts", import.meta.url));
const options = (await prettier.resolveConfig(target)) ?? {};
writeFileSync(target, await prettier.format(out, { ...options, filepath: target }));
console.log(`wrote ${Object.keys(GLYPHS).length} glyphs to ${target}`);
