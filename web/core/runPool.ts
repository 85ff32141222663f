/** Runs the worker over the items with at most `n` at a time, each taking the next item in order. */
export async function runPool<T>(
  items: readonly T[],
  n: number,
  worker: (item: T, index: number) => Promise<void>,
): Promise<void> {
  let next = 0;
  const lane = async (): Promise<void> => {
    while (next < items.length) {
      const index = next++;
      await worker(items[index]!, index);
    }
  };
  const lanes = Math.max(1, Math.min(Math.floor(n) || 1, items.length));
  await Promise.all(Array.from({ length: lanes }, lane));
}
