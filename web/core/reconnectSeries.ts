// The back-off of a stream that reconnects: 1 s after the first failure,
// doubling with every further one up to 30 s. Only a connection that
// delivered data starts the series again, so a server that accepts and
// drops at once backs off like one that refuses.

export const FIRST_RETRY_DELAY_MS = 1000;
export const MAX_RETRY_DELAY_MS = 30000;

export class ReconnectSeries {
  private count = 0;

  /** Failures since the last delivery. */
  get failures(): number {
    return this.count;
  }

  /** The delay before the next attempt after the failures counted so far. */
  delay(): number {
    return Math.min(MAX_RETRY_DELAY_MS, FIRST_RETRY_DELAY_MS * 2 ** Math.max(0, this.count - 1));
  }

  /** Counts one more failure and answers the delay before the next attempt. */
  fail(): number {
    this.count += 1;
    return this.delay();
  }

  /** The connection delivered data (or the session changed): the series starts again. */
  reset(): void {
    this.count = 0;
  }
}
