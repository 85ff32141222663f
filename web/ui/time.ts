// Writing times for display. Every time field of a server record is read
// with parseTime (or toMs for numbers) of core; screens write times with the
// formats below. Dates are in the en-US locale and the local time zone.

const MINUTE = 60_000;
const HOUR = 3_600_000;
const DAY = 86_400_000;

// Reading time fields lives in core (stores need it); screens keep importing it from here.
export { parseTime, toMs } from "../core/timeFields";

// Recent ICU versions put a narrow no-break space before AM/PM; screens and
// their tests read a plain one.
function plain(text: string): string {
  return text.replace(/[\u202f\u00a0]/g, " ");
}

function monthDay(time: number): string {
  return plain(new Date(time).toLocaleDateString("en-US", { month: "short", day: "numeric" }));
}

function localMidnight(time: number): number {
  const d = new Date(time);
  d.setHours(0, 0, 0, 0);
  return d.getTime();
}

/** "just now", "5m ago", "3h ago", else "Mar 5". */
export function formatAgo(time: number, now: number = Date.now()): string {
  const d = now - time;
  if (d < MINUTE) return "just now";
  if (d < HOUR) return `${Math.floor(d / MINUTE)}m ago`;
  if (d < DAY) return `${Math.floor(d / HOUR)}h ago`;
  return monthDay(time);
}

/**
 * A list's time column: "now", "5m", "3:07 PM" today; "Yesterday", "Mon",
 * "Mar 5", "Mar 5, 2024" before today. A time before today's midnight is
 * always dated, so 23:50 seen at 00:10 reads "Yesterday", not "20m".
 */
export function formatListTime(time: number, now: number = Date.now()): string {
  const today = localMidnight(now);
  if (time >= today) {
    const d = now - time;
    if (d < MINUTE) return "now";
    if (d < HOUR) return `${Math.floor(d / MINUTE)}m`;
    return plain(
      new Date(time).toLocaleTimeString("en-US", { hour: "numeric", minute: "2-digit" }),
    );
  }
  const days = Math.round((today - localMidnight(time)) / DAY);
  if (days === 1) return "Yesterday";
  if (days < 7) return new Date(time).toLocaleDateString("en-US", { weekday: "short" });
  if (new Date(time).getFullYear() === new Date(now).getFullYear()) return monthDay(time);
  return plain(
    new Date(time).toLocaleDateString("en-US", { month: "short", day: "numeric", year: "numeric" }),
  );
}

/** Time left until a moment: "now", "in under a minute", "in 5m", "in 3h", else "Wed, Mar 5". */
export function formatUntil(time: number, now: number = Date.now()): string {
  const d = time - now;
  if (d <= 0) return "now";
  if (d < MINUTE) return "in under a minute";
  if (d < HOUR) return `in ${Math.floor(d / MINUTE)}m`;
  if (d < DAY) return `in ${Math.floor(d / HOUR)}h`;
  return plain(
    new Date(time).toLocaleDateString("en-US", {
      weekday: "short",
      month: "short",
      day: "numeric",
    }),
  );
}

export interface DueLabelText {
  text: string;
  /** The due time has passed (even within the same rounded day). */
  overdue: boolean;
}

/** The label of a due time; null when there is none. */
export function dueLabel(
  dueAtMs: number | null | undefined,
  now: number = Date.now(),
): DueLabelText | null {
  if (dueAtMs === null || dueAtMs === undefined || !Number.isFinite(dueAtMs)) return null;
  const days = Math.round((dueAtMs - now) / DAY);
  const overdue = dueAtMs < now;
  if (days === 0) return { text: "Due today", overdue };
  if (days === 1) return { text: "Due tomorrow", overdue };
  if (days === -1) return { text: "Overdue by 1 day", overdue };
  if (days > 0) return { text: `Due in ${days} days`, overdue };
  return { text: `Overdue by ${-days} days`, overdue };
}
