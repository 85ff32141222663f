import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
// Checks the engine origin setting first: a build without one stops here.
import "../core/engineOrigin";
import { buildSettings } from "../core/buildSettings";
import { setPushModuleLoader } from "../core/AuthProvider";
import { loadPushModule } from "../core/pushModule";
import "../ui/styles.css";
import { installBrandGlow } from "../ui/brandGlow";
import { installKeyboardWatcher } from "../ui/keyboardWatcher";
import { installTouchRipple } from "../ui/touchRipple";
import { installDropGuard, installTitleBarOverlay, preconnect } from "./startup";
import { ThemeProvider } from "./ThemeProvider";
import { App } from "./App";

void installTitleBarOverlay();
installDropGuard();
preconnect([buildSettings.engineOrigin, buildSettings.appOrigin]);
installKeyboardWatcher();
installBrandGlow();
installTouchRipple();
setPushModuleLoader(loadPushModule);

const container = document.getElementById("root");
if (container) {
  createRoot(container).render(
    <StrictMode>
      <ThemeProvider>
        <App />
      </ThemeProvider>
    </StrictMode>,
  );
}
