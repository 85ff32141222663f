// Managed-agent writes that the app backend refuses with "restart_required"
// while the agent is working: ask the member, then repeat the request with
// "confirm_restart=true", or raise RestartDeclinedError.

export class RestartDeclinedError extends Error {
  override readonly name = "RestartDeclinedError";

  constructor() {
    super("Not saved. The agent keeps working on its current settings.");
  }
}

/** Asks the member; true means save and restart. */
export type RestartAsker = (reason: string) => Promise<boolean>;

let asker: RestartAsker | null = null;
let queue: Promise<unknown> = Promise.resolve();

/** Registers the one asker of the page (the restart-confirm host); returns its removal. */
export function setRestartAsker(next: RestartAsker): () => void {
  asker = next;
  return () => {
    if (asker === next) asker = null;
  };
}

/**
 * The reason of a "restart_required" answer body, or null for any other body:
 * its `reason`, else its `error`, without trailing dots and blanks; "a setting
 * changed" when nothing is left.
 */
export function restartReasonOf(body: unknown): string | null {
  if (!body || typeof body !== "object" || Array.isArray(body)) return null;
  const record = body as { code?: unknown; reason?: unknown; error?: unknown };
  if (record.code !== "restart_required") return null;
  let text = "";
  if (typeof record.reason === "string" && record.reason.trim() !== "") text = record.reason;
  else if (typeof record.error === "string") text = record.error;
  const cleaned = text.replace(/[.\s]+$/, "").trim();
  return cleaned === "" ? "a setting changed" : cleaned;
}

/** The dialog's line for a reason: "Why: " and the reason with a capital first letter and a full stop. */
export function restartReasonLine(reason: string): string {
  return `Why: ${reason.charAt(0).toUpperCase()}${reason.slice(1)}.`;
}

/** The address with "confirm_restart=true" added to its query. */
export function withConfirmRestart(url: string): string {
  return `${url}${url.includes("?") ? "&" : "?"}confirm_restart=true`;
}

/** Prompts run one after another: each waits until every earlier one was answered. */
function ask(reason: string): Promise<boolean> {
  const turn = queue.then(() => (asker ? asker(reason) : false)).catch(() => false);
  queue = turn;
  return turn;
}

export async function withRestartConfirm(
  url: string,
  send: (url: string) => Promise<Response>,
): Promise<Response> {
  const answer = await send(url);
  if (answer.status !== 409 || !asker) return answer;
  let body: unknown;
  try {
    body = JSON.parse(await answer.clone().text());
  } catch {
    body = undefined;
  }
  const reason = restartReasonOf(body);
  if (reason === null || !asker) return answer;
  if (!(await ask(reason))) throw new RestartDeclinedError();
  return send(withConfirmRestart(url));
}
