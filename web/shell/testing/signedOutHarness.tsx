// Test harness of the signed-out screens: a fake server answering fetch by
// "METHOD /path", and a mount under the router, toasts and the session store
// that records every path the page visits.

import { vi } from "vitest";
import { fireEvent, render, screen } from "@testing-library/react";
import type { ReactNode } from "react";
import { MemoryRouter, useLocation } from "react-router";
import { AuthProvider } from "../../core/AuthProvider";
import { ToastProvider } from "../../ui/ToastProvider";

export interface Call {
  method: string;
  url: URL;
  headers: Headers;
  body: unknown;
}

export type Answer = { status?: number; json?: unknown; text?: string; fail?: boolean };

/** Stubs fetch; unknown routes answer 599, `fail` ones reject as the network does. Returns the requests as they arrive. */
export function fakeServer(routes: Record<string, Answer>): Call[] {
  const calls: Call[] = [];
  const fake = vi.fn(async (input: RequestInfo | URL, init?: RequestInit) => {
    const url = new URL(String(input));
    const method = init?.method ?? "GET";
    const text = typeof init?.body === "string" ? init.body : null;
    calls.push({
      method,
      url,
      headers: new Headers(init?.headers),
      body: text && JSON.parse(text),
    });
    const answer = routes[`${method} ${url.pathname}`];
    if (!answer) return new Response("no route", { status: 599 });
    if (answer.fail) throw new TypeError("Failed to fetch");
    const body = answer.text ?? JSON.stringify(answer.json ?? {});
    return new Response(body, { status: answer.status ?? 200 });
  });
  vi.stubGlobal("fetch", fake);
  return calls;
}

export const visited: string[] = [];

function Where() {
  const location = useLocation();
  visited.push(location.pathname);
  return <output data-testid="where">{location.pathname + location.search}</output>;
}

/** Renders `routes` at `path`; clears the visited paths first. */
export function mountAt(path: string, routes: ReactNode): void {
  visited.length = 0;
  render(
    <MemoryRouter initialEntries={[path]}>
      <ToastProvider>
        <AuthProvider>
          {routes}
          <Where />
        </AuthProvider>
      </ToastProvider>
    </MemoryRouter>,
  );
}

export const where = () => screen.getByTestId("where").textContent;

export const typeInto = (label: string, value: string) =>
  fireEvent.change(screen.getByLabelText(label), { target: { value } });
