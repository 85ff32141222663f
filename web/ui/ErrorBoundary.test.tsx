import { render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { logger } from "../core/logger";
import { ErrorBoundary } from "./ErrorBoundary";

function Page({ broken }: { broken: boolean }) {
  if (broken) throw new Error("render failed");
  return <p>page content</p>;
}

describe("ErrorBoundary", () => {
  it("logs the error under its scope, shows the panel, and recovers when the reset key changes", () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const logged = vi.spyOn(logger, "error").mockImplementation(() => {});
    const { rerender } = render(
      <ErrorBoundary scope="route" resetKey="/dashboard/a">
        <Page broken />
      </ErrorBoundary>,
    );
    expect(screen.getByText("Something went wrong")).toBeTruthy();
    expect(
      screen.getByText("This part of the app hit an unexpected error. Reloading usually fixes it."),
    ).toBeTruthy();
    expect(screen.getByRole("button", { name: "Reload" })).toBeTruthy();
    expect(logged).toHaveBeenCalledWith(
      "route",
      "Uncaught render error",
      expect.any(Error),
      expect.any(String),
    );

    rerender(
      <ErrorBoundary scope="route" resetKey="/dashboard/a">
        <Page broken={false} />
      </ErrorBoundary>,
    );
    expect(screen.getByText("Something went wrong")).toBeTruthy();

    rerender(
      <ErrorBoundary scope="route" resetKey="/dashboard/b">
        <Page broken={false} />
      </ErrorBoundary>,
    );
    expect(screen.getByText("page content")).toBeTruthy();
  });

  it("logs under error-boundary without a scope", () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const logged = vi.spyOn(logger, "error").mockImplementation(() => {});
    render(
      <ErrorBoundary>
        <Page broken />
      </ErrorBoundary>,
    );
    expect(logged.mock.calls[0]?.[0]).toBe("error-boundary");
  });
});
