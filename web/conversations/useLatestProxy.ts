// A stable object whose methods always call the latest handlers, so a panel
// can keep it across renders without holding stale closures.

import { useRef } from "react";

type Methods<T> = { [K in keyof T]: T[K] extends (...args: never[]) => unknown ? T[K] : never };

export function useLatestProxy<T extends Methods<T>>(handlers: T): T {
  const latest = useRef(handlers);
  latest.current = handlers;
  const proxy = useRef<T | null>(null);
  if (proxy.current === null) {
    const out = {} as Record<string, unknown>;
    for (const key of Object.keys(handlers))
      out[key] = (...args: unknown[]) =>
        (latest.current[key as keyof T] as (...a: unknown[]) => unknown)(...args);
    proxy.current = out as T;
  }
  return proxy.current;
}
