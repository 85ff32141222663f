import { lazy, StrictMode, Suspense } from "react";
import { createRoot } from "react-dom/client";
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
