import { lazy, StrictMode, Suspense } from "react";
import { createRoot } from "react-dom/client";
// Checks the engine origin setting first: a build without one stops here.
import "../core/engineOrigin";
import "../ui/styles.css";

const BootScreen = lazy(() => import("./BootScreen"));

const container = document.getElementById("root");
if (container) {
  createRoot(container).render(
    <StrictMode>
      <Suspense fallback={null}>
        <BootScreen />
      </Suspense>
    </StrictMode>,
  );
}
