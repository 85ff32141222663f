// Test doubles of the signed-in area's parts (the module signedInParts):
// each marks where it sits in the page and counts its mounts, and the frame
// shows the organisation's name around its outlet.

import { useEffect, type ReactNode } from "react";
import { Outlet } from "react-router";
import { useAuthState } from "../../core/AuthProvider";
import type { Org, User } from "../../core/sessionKeys";

export const mounts: Record<string, number> = {};

function Part({ name, children }: { name: string; children?: ReactNode }) {
  useEffect(() => {
    mounts[name] = (mounts[name] ?? 0) + 1;
  }, [name]);
  return <div data-part={name}>{children}</div>;
}

export function SSEManagerProvider({ children }: { children: ReactNode }) {
  return <Part name="stream">{children}</Part>;
}

export function DashboardProvider({
  user,
  org,
  children,
}: {
  user: User | null;
  org: Org | null;
  children: ReactNode;
}) {
  return (
    <Part name="dashboard">
      <output data-testid="dashboard-initial">{`${user?.name ?? "-"} / ${org?.name ?? "-"}`}</output>
      {children}
    </Part>
  );
}

export function ThreadsLoader() {
  return <Part name="threads" />;
}

export function GlobalCommandPaletteProvider({ children }: { children: ReactNode }) {
  return <Part name="palette">{children}</Part>;
}

export const ensureNotificationPermission = async (): Promise<boolean> => false;

export function DashboardLayout() {
  const { org } = useAuthState();
  return (
    <Part name="frame">
      {org?.name ? <p>{org.name}</p> : null}
      <Outlet />
    </Part>
  );
}
