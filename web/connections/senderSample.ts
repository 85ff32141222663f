// The sample sender command the setup panel of an "ovela" route shows. Every
// value is quoted for a POSIX shell; the secret stays in the sender's
// environment and is never written into the command.

/** The text as one single-quoted shell word. */
export function shellQuote(text: string): string {
  return `'${text.replaceAll("'", `'\\''`)}'`;
}

const SAMPLE_BODY = {
  event_id: "ci-run-123",
  text: "CI failed on `main`: test `auth` failed.",
};

export function buildSenderSample(address: string): string {
  return [
    `curl -X POST ${shellQuote(address)} \\`,
    `  -H "Authorization: Bearer $OVELA_HOOK_SECRET" \\`,
    `  -H 'Content-Type: application/json' \\`,
    `  -d ${shellQuote(JSON.stringify(SAMPLE_BODY, null, 2))}`,
  ].join("\n");
}
