// The app-backend session token as browser storage holds it.

export const SESSION_TOKEN_KEY = "ovela_session";

/** The stored app session token, or null (also when storage is unreadable). */
export function getSessionToken(): string | null {
  try {
    const value = globalThis.localStorage?.getItem(SESSION_TOKEN_KEY);
    return value ? value : null;
  } catch {
    return null;
  }
}
