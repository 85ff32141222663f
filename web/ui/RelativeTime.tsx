import { formatAgo } from "./time";
import { useTicker } from "./useTicker";

export interface RelativeTimeProps {
  /** Milliseconds since the epoch. */
  timestamp: number;
  className?: string;
  format?: (time: number) => string;
}

/** A formatted time that keeps itself current (every 60 s). */
export function RelativeTime({ timestamp, className, format = formatAgo }: RelativeTimeProps) {
  useTicker(60_000);
  return <span className={className}>{format(timestamp)}</span>;
}
