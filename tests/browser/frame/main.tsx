// A page of the web build that mounts the signed-in frame the way the app
// root does (router, theme, toasts, session, stream and dashboard store, command
// palette, the frame for "/dashboard/*", sign-in elsewhere) and hands the tab store to the browser tests.

import { lazy, StrictMode, Suspense } from "react";
import { createRoot } from "react-dom/client";
import { BrowserRouter, Navigate, Route, Routes } from "react-router";
import "../../../web/ui/styles.css";
import { AuthProvider, useAuthState } from "../../../web/core/AuthProvider";
import { DashboardProvider } from "../../../web/core/DashboardProvider";
import { SSEManagerProvider } from "../../../web/core/SSEManagerProvider";
import { ThreadsLoader } from "../../../web/core/ThreadsLoader";
import { ThemeProvider } from "../../../web/shell/ThemeProvider";
import { ToastProvider } from "../../../web/ui/ToastProvider";
import { GlobalCommandPaletteProvider } from "../../../web/shell/GlobalCommandPaletteProvider";
import { getTabsState, holdTabBusy } from "../../../web/dashboard/tabsStore";
import { takePendingShare } from "../../../web/dashboard/shareTarget";

const DashboardLayout = lazy(() =>
  import("../../../web/dashboard/DashboardLayout").then((m) => ({ default: m.DashboardLayout })),
);

function SignedIn() {
  const { token, space, user, org } = useAuthState();
  if (!token || !space) return <Navigate to="/login" replace />;
  return (
    <SSEManagerProvider key={space}>
      <DashboardProvider user={user} org={org}>
        <ThreadsLoader />
        <GlobalCommandPaletteProvider>
          <Suspense fallback={null}>
            <DashboardLayout />
          </Suspense>
        </GlobalCommandPaletteProvider>
      </DashboardProvider>
    </SSEManagerProvider>
  );
}

function Root() {
  return (
    <Routes>
      <Route path="/dashboard/*" element={<SignedIn />} />
      <Route path="/login" element={<p data-login="">Sign in</p>} />
      <Route path="*" element={<Navigate to="/dashboard" replace />} />
    </Routes>
  );
}

const frame = { getTabsState, holdTabBusy, takePendingShare };

declare global {
  interface Window {
    frame: typeof frame;
  }
}

window.frame = frame;
createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <BrowserRouter>
      <ThemeProvider>
        <ToastProvider>
          <AuthProvider>
            <Root />
          </AuthProvider>
        </ToastProvider>
      </ThemeProvider>
    </BrowserRouter>
  </StrictMode>,
);
document.body.dataset.ready = "1";
