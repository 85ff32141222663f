// The sidebar's remembered state in browser storage. Storage that cannot be
// read or written leaves the sidebar shown and the sections at their
// defaults, without a message.

const HIDDEN_KEY = "ovela.sidebar.hidden";
const sectionKey = (id: string) => `ovela.sidebar.${id}.open`;

/** Sections that start open when nothing (or nothing valid) is stored. */
const OPEN_BY_DEFAULT = new Set(["dms", "works", "rooms"]);

function read(key: string): string | null {
  try {
    return globalThis.localStorage?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

function write(key: string, value: string | null): void {
  try {
    if (value === null) localStorage.removeItem(key);
    else localStorage.setItem(key, value);
  } catch {
    // the state still holds for this page
  }
}

export function readSidebarHidden(): boolean {
  return read(HIDDEN_KEY) === "1";
}

export function writeSidebarHidden(hidden: boolean): void {
  write(HIDDEN_KEY, hidden ? "1" : null);
}

export function readSectionOpen(id: string): boolean {
  const stored = read(sectionKey(id));
  if (stored === "1") return true;
  if (stored === "0") return false;
  return OPEN_BY_DEFAULT.has(id);
}

export function writeSectionOpen(id: string, open: boolean): void {
  write(sectionKey(id), open ? "1" : "0");
}
