// Typed calls to the desktop shell's save dialog, file writes and address
// opening. The shell writes only files the user picked in its save dialog.

import { bytesToBase64, invoke } from "./nativeShell";

export interface FileFilter {
  name: string;
  extensions: string[];
}

export interface SaveOptions {
  title?: string;
  /** A file name, or an absolute path, to start with. */
  defaultPath?: string;
  filters?: FileFilter[];
}

/** The picked file's path, or null when the user cancelled. */
export function saveDialog(options: SaveOptions = {}): Promise<string | null> {
  return invoke<string | null>("plugin:dialog|save", { options });
}

/** Writes `bytes` as the whole content of `path` (a path picked in `saveDialog`). */
export async function writeFile(path: string, bytes: Uint8Array): Promise<void> {
  await invoke("plugin:fs|write_file", { path, data: bytesToBase64(bytes) });
}

/** Opens a web or mail address in the desktop's own handler. */
export async function openInShell(address: string): Promise<void> {
  await invoke("plugin:shell|open", { path: address });
}
