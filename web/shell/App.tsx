// The root component and the top-level route table.

import { Fragment, lazy, Suspense, useEffect, useRef, type ReactNode } from "react";
import { BrowserRouter, Navigate, Outlet, Route, Routes, useLocation } from "react-router";
import { AuthProvider, useAuthState } from "../core/AuthProvider";
import { useDesktopZoom } from "../core/desktopZoom";
import { logger } from "../core/logger";
import { RestartConfirmHost } from "../ui/RestartConfirmHost";
import { useDeepLinks } from "../core/useDeepLinks";
import { ErrorBoundary } from "../ui/ErrorBoundary";
import { PageLoader } from "../ui/MascotLoader";
import { ToastProvider } from "../ui/ToastProvider";
import {
  DashboardLayout,
  DashboardProvider,
  ensureNotificationPermission,
  GlobalCommandPaletteProvider,
  SSEManagerProvider,
  ThreadsLoader,
} from "./signedInParts";

const LoginPage = lazy(() => import("./LoginPage"));
const SignupPage = lazy(() => import("./SignupPage"));
const ForgotPasswordPage = lazy(() => import("./ForgotPasswordPage"));
const ResetPasswordPage = lazy(() => import("./ResetPasswordPage"));
const InvitePage = lazy(() => import("./InvitePage"));
const CreateOrgPage = lazy(() => import("./CreateOrgPage"));

const NOTIFICATIONS_TAG = "notifications";

/** The full-window loading screen shown while a lazily loaded screen arrives. */
export function RouteFallback() {
  return (
    <div className="flex min-h-[calc(100*var(--vh))] items-center justify-center bg-(--bg-base)">
      <PageLoader />
    </div>
  );
}

function Lazy({ children }: { children: ReactNode }) {
  return <Suspense fallback={<RouteFallback />}>{children}</Suspense>;
}

function useSignedIn(): boolean {
  const { token, space } = useAuthState();
  return Boolean(token && space);
}

/**
 * The signed-in area: without a token and a space it sends the page to
 * "/login". Keyed by the space, so switching organisation unmounts the
 * stream, the stores, the palette and the frame and mounts them afresh.
 */
export function SignedInLayout() {
  const { token, space, user, org } = useAuthState();
  const { pathname } = useLocation();
  if (!token || !space) return <Navigate to="/login" replace />;
  return (
    <Fragment key={space}>
      <SSEManagerProvider>
        <DashboardProvider user={user} org={org}>
          <ThreadsLoader />
          <GlobalCommandPaletteProvider>
            <Suspense fallback={<RouteFallback />}>
              <ErrorBoundary scope="route" resetKey={pathname}>
                <Outlet />
              </ErrorBoundary>
            </Suspense>
          </GlobalCommandPaletteProvider>
        </DashboardProvider>
      </SSEManagerProvider>
    </Fragment>
  );
}

export function AppRoutes() {
  useDeepLinks();
  const signedIn = useSignedIn();
  const signedOutOnly = (screen: ReactNode) =>
    signedIn ? <Navigate to="/dashboard" replace /> : <Lazy>{screen}</Lazy>;
  return (
    <Routes>
      <Route path="/login" element={signedOutOnly(<LoginPage />)} />
      <Route path="/signup" element={signedOutOnly(<SignupPage />)} />
      <Route path="/forgot-password" element={signedOutOnly(<ForgotPasswordPage />)} />
      <Route
        path="/reset-password"
        element={
          <Lazy>
            <ResetPasswordPage />
          </Lazy>
        }
      />
      <Route
        path="/invite/:token"
        element={
          <Lazy>
            <InvitePage />
          </Lazy>
        }
      />
      <Route
        path="/create-org"
        element={
          <Lazy>
            <CreateOrgPage />
          </Lazy>
        }
      />
      <Route element={<SignedInLayout />}>
        <Route element={<DashboardLayout />}>
          {/* The frame reads the path and draws the page itself. */}
          <Route path="/dashboard/*" element={null} />
        </Route>
      </Route>
      <Route path="*" element={<Navigate to={signedIn ? "/dashboard" : "/login"} replace />} />
    </Routes>
  );
}

/** Asks for the notification permission once per page and logs the outcome. */
export function useNotificationPermissionAtStart(ensure: () => Promise<boolean>): void {
  const asked = useRef(false);
  useEffect(() => {
    if (asked.current) return;
    asked.current = true;
    ensure().then(
      (granted) =>
        logger.debug(NOTIFICATIONS_TAG, "Notification permission:", granted ? "granted" : "denied"),
      (error: unknown) =>
        logger.warn(NOTIFICATIONS_TAG, "Failed to initialize notifications:", error),
    );
  }, [ensure]);
}

export function App() {
  useDesktopZoom();
  useNotificationPermissionAtStart(ensureNotificationPermission);
  return (
    <ErrorBoundary scope="root">
      <BrowserRouter>
        <ToastProvider>
          <RestartConfirmHost />
          <AuthProvider>
            <AppRoutes />
          </AuthProvider>
        </ToastProvider>
      </BrowserRouter>
    </ErrorBoundary>
  );
}
