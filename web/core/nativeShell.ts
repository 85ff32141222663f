// The page's way to the desktop shell's native commands and events. This is
// the only module that touches the two globals the shell injects
// (`__ovelaShell` for calls, `__ovelaShellEvents` for event delivery); in the
// web build they are absent and every call answers "not in the desktop shell".

/** Why a native call gave no result. */
export type NativeShellErrorKind =
  | "not-allowed" // the command is not granted to this window
  | "unsupported" // granted, but this platform has no such command
  | "invalid" // the call itself was malformed
  | "failed" // the command ran and failed
  | "not-in-shell"; // there is no desktop shell (the web build)

export class NativeShellError extends Error {
  readonly kind: NativeShellErrorKind;
  readonly command: string;

  constructor(command: string, kind: NativeShellErrorKind, message: string) {
    super(message);
    this.name = "NativeShellError";
    this.command = command;
    this.kind = kind;
  }
}

/** One event from native code. */
export interface ShellEvent<T = unknown> {
  event: string;
  /** The listener's id, as `listen` registered it. */
  id: number;
  payload: T;
}

export type UnlistenFn = () => Promise<void>;

interface ShellGlobal {
  invoke(command: string, args: Record<string, unknown>): Promise<unknown>;
  callback(fn: (event: unknown) => void): number;
  dropCallback(id: number): void;
}

const KINDS: readonly NativeShellErrorKind[] = ["not-allowed", "unsupported", "invalid", "failed"];

function globalValue(name: string): unknown {
  return (globalThis as Record<string, unknown>)[name];
}

function readShell(): ShellGlobal | undefined {
  const value = globalValue("__ovelaShell");
  if (typeof value !== "object" || value === null) return undefined;
  const shell = value as Partial<ShellGlobal>;
  return typeof shell.invoke === "function" &&
    typeof shell.callback === "function" &&
    typeof shell.dropCallback === "function"
    ? (shell as ShellGlobal)
    : undefined;
}

function notInShell(command: string): NativeShellError {
  return new NativeShellError(
    command,
    "not-in-shell",
    `"${command}" is not available: not in the desktop shell`,
  );
}

function toShellError(command: string, error: unknown): NativeShellError {
  if (error instanceof NativeShellError) return error;
  const message =
    error instanceof Error ? error.message : typeof error === "string" ? error : String(error);
  const raw = (error as { kind?: unknown } | null)?.kind;
  const kind = KINDS.find((k) => k === raw) ?? "failed";
  return new NativeShellError(command, kind, message);
}

function readEvent(value: unknown): ShellEvent | undefined {
  if (typeof value !== "object" || value === null) return undefined;
  const { event, id, payload } = value as Record<string, unknown>;
  if (typeof event !== "string" || typeof id !== "number") return undefined;
  return { event, id, payload };
}

/** Whether the page runs inside the desktop shell (either global is there). */
export function hasNativeShell(): boolean {
  return (
    globalValue("__ovelaShell") !== undefined || globalValue("__ovelaShellEvents") !== undefined
  );
}

/** Calls a native command, "plugin:<plug-in>|<command>", with JSON arguments. */
export async function invoke<T = unknown>(
  command: string,
  args: Record<string, unknown> = {},
): Promise<T> {
  const shell = readShell();
  if (!shell) throw notInShell(command);
  try {
    return (await shell.invoke(command, args)) as T;
  } catch (error) {
    throw toShellError(command, error);
  }
}

// listener id -> the page-side callback id it delivers to
const callbacks = new Map<number, number>();

/** Listens for a native event; answers the function that stops listening. */
export async function listen<T = unknown>(
  event: string,
  handler: (event: ShellEvent<T>) => void,
): Promise<UnlistenFn> {
  const command = "plugin:event|listen";
  const shell = readShell();
  if (!shell) throw notInShell(command);
  const callback = shell.callback((raw) => {
    const delivered = readEvent(raw);
    if (delivered) handler(delivered as ShellEvent<T>);
  });
  let id: number;
  try {
    id = await invoke<number>(command, { event, handler: callback });
  } catch (error) {
    shell.dropCallback(callback);
    throw error;
  }
  callbacks.set(id, callback);
  return () => unlisten(event, id);
}

/** Stops the listener `id` of `event`; stopping one twice is no error. */
export async function unlisten(event: string, id: number): Promise<void> {
  await invoke("plugin:event|unlisten", { event, eventId: id });
  const callback = callbacks.get(id);
  callbacks.delete(id);
  if (callback !== undefined) readShell()?.dropCallback(callback);
}

/** Sends an event to every listener, in every window of the shell. */
export async function emit(event: string, payload?: unknown): Promise<void> {
  await invoke("plugin:event|emit", { event, payload: payload ?? null });
}

/** Bytes as Base64 text, the form byte arguments take to native code. */
export function bytesToBase64(bytes: Uint8Array): string {
  const chunk = 0x8000;
  let binary = "";
  for (let i = 0; i < bytes.length; i += chunk) {
    binary += String.fromCharCode(...bytes.subarray(i, i + chunk));
  }
  return btoa(binary);
}
