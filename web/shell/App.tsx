// The root component and the top-level route table.

import { lazy, Suspense, type ReactNode } from "react";
import { BrowserRouter, Navigate, Outlet, Route, Routes, useLocation } from "react-router";
import { AuthProvider, useAuthState } from "../core/AuthProvider";
import { useDesktopZoom } from "../core/desktopZoom";
import { RestartConfirmHost } from "../core/RestartConfirmHost";
import { useDeepLinks } from "../core/useDeepLinks";
import { ErrorBoundary } from "../ui/ErrorBoundary";
import { PageLoader } from "../ui/MascotLoader";
import { ToastProvider } from "../ui/ToastProvider";
import { DashboardPlaceholder } from "./DashboardPlaceholder";

const LoginPage = lazy(() => import("./LoginPage"));
const SignupPage = lazy(() => import("./SignupPage"));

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

/** The signed-in area: without a token and a space it sends the page to "/login". */
export function SignedInLayout() {
  const { token, space } = useAuthState();
  const { pathname } = useLocation();
  if (!token || !space) return <Navigate to="/login" replace />;
  return (
    <Suspense key={space} fallback={<RouteFallback />}>
      <ErrorBoundary scope="route" resetKey={pathname}>
        <Outlet />
      </ErrorBoundary>
    </Suspense>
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
      <Route element={<SignedInLayout />}>
        <Route path="/dashboard/*" element={<DashboardPlaceholder />} />
      </Route>
      <Route path="*" element={<Navigate to={signedIn ? "/dashboard" : "/login"} replace />} />
    </Routes>
  );
}

export function App() {
  useDesktopZoom();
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
