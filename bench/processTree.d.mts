export function processTree(pid: number): number[];
export function treeMemory(pid: number): { pss: number; rss: number; names: string[] };
export function isRunning(pid: number): boolean;
export function endProcessTree(pid: number, options?: { timeoutMs?: number }): Promise<number[]>;
export function removeRunHome(dir: string): boolean;
