// The page's scoped logger: every record names its area (a tag) and goes to
// the console at its own level as "[tag] message", followed by any values.
// Debug records are dropped. Never pass tokens, secrets or message text.

type Values = readonly unknown[];

function write(level: "info" | "warn" | "error", tag: string, message: string, values: Values) {
  console[level](`[${tag}] ${message}`, ...values);
}

export const logger = {
  debug(_tag: string, _message: string, ..._values: Values): void {},
  info(tag: string, message: string, ...values: Values): void {
    write("info", tag, message, values);
  },
  warn(tag: string, message: string, ...values: Values): void {
    write("warn", tag, message, values);
  },
  error(tag: string, message: string, ...values: Values): void {
    write("error", tag, message, values);
  },
};
