import { lazy, StrictMode, Suspense } from "react";
import { createRoot } from "react-dom/client";
// Checks the engine origin setting first: a build without one stops here.
import "../core/engineOrigin";
import { buildSettings } from "../core/buildSettings";
import "../ui/styles.css";
import { installBrandGlow } from "../ui/brandGlow";
import { installKeyboardWatcher } from "../ui/keyboardWatcher";
import { installTouchRipple } from "../ui/touchRipple";
import { installDropGuard, preconnect } from "./startup";
import { ThemeProvider } from "./ThemeProvider";

const BootScreen = lazy(() => import("./BootScreen"));

installDropGuard();
preconnect([buildSettings.engineOrigin, buildSettings.appOrigin]);
installKeyboardWatcher();
installBrandGlow();
installTouchRipple();

const container = document.getElementById("root");
if (container) {
  createRoot(container).render(
    <StrictMode>
      <ThemeProvider>
        <Suspense fallback={null}>
          <BootScreen />
        </Suspense>
      </ThemeProvider>
    </StrictMode>,
  );
}
