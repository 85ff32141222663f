// The page's one logger. Every line names its area in square brackets
// ("[idb-cache] write failed, ..."), then the message and any further
// values, at the console's matching level. Debug lines print nothing.
// Never pass a token, a secret or message text.

type LogMethod = (tag: string, message: string, ...values: unknown[]) => void;

export interface Logger {
  debug: LogMethod;
  info: LogMethod;
  warn: LogMethod;
  error: LogMethod;
}

function at(level: "info" | "warn" | "error"): LogMethod {
  return (tag, message, ...values) => console[level](`[${tag}] ${message}`, ...values);
}

export const logger: Logger = {
  debug: () => {},
  info: at("info"),
  warn: at("warn"),
  error: at("error"),
};
