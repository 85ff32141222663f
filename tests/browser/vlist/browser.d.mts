import type { Server } from "node:http";
import type { Browser, Page } from "playwright-core";
import type { PluginOption } from "vite";

export function buildPage(
  pageDir: string,
  options?: { plugins?: PluginOption[]; envPrefix?: string },
): Promise<string>;
export function serve(dir: string): Promise<{ server: Server; origin: string }>;
export function chromiumPath(): string;
export function launch(extraArgs?: string[]): Promise<Browser>;
export function openSuite(
  pageDir: string,
  options?: {
    extraArgs?: string[];
    viewport?: { width: number; height: number };
    plugins?: PluginOption[];
    envPrefix?: string;
  },
): Promise<{
  origin: string;
  browser: Browser;
  newPage(query?: string): Promise<Page>;
  close(): Promise<void>;
}>;
