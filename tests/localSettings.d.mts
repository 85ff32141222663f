export function localBuildSettings(): Record<string, string>;
