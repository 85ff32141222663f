// The error of engine JSON calls, and the message a failed answer carries.

export class ApiError extends Error {
  override readonly name = "ApiError";

  constructor(
    readonly status: number,
    message: string,
  ) {
    super(message);
  }
}

/** The server's `error.message`, else its `error` text, else "Error <status>". */
export function errorMessageOf(body: unknown, status: number): string {
  if (body && typeof body === "object" && !Array.isArray(body)) {
    const error = (body as { error?: unknown }).error;
    if (error && typeof error === "object") {
      const message = (error as { message?: unknown }).message;
      if (typeof message === "string" && message !== "") return message;
    } else if (typeof error === "string" && error !== "") {
      return error;
    }
  }
  return `Error ${status}`;
}

/** The body of an answer as JSON without consuming it; undefined when it is not JSON. */
export async function readJsonCopy(res: Response): Promise<unknown> {
  try {
    return JSON.parse(await res.clone().text());
  } catch {
    return undefined;
  }
}
