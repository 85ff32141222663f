// Always mounted by the frame: inside the Android wrapper it takes content
// shared from other apps (also content shared before the page was ready)
// and shows the "Share to" sheet for it.

import { useEffect, useState } from "react";
import { isAndroid } from "../core/platform";
import { parseShare, type PendingShare } from "./shareTarget";
import { ShareTargetSheet } from "./ShareTargetSheet";

interface ShareWindow {
  __ovelaShareReady?: () => void;
  OvelaAndroid?: { takeShare?: () => unknown };
}

export function ShareTargetHost() {
  const [share, setShare] = useState<PendingShare | null>(null);

  useEffect(() => {
    if (!isAndroid()) return;
    const page = window as unknown as ShareWindow;
    const ready = () => {
      const bridge = page.OvelaAndroid;
      if (typeof bridge?.takeShare !== "function") return;
      const next = parseShare(bridge.takeShare());
      if (next) setShare(next);
    };
    page.__ovelaShareReady = ready;
    ready();
    return () => {
      if (page.__ovelaShareReady === ready) delete page.__ovelaShareReady;
    };
  }, []);

  if (!share) return null;
  // Choosing a room hands the share over first; closing otherwise drops it.
  return <ShareTargetSheet share={share} onClose={() => setShare(null)} />;
}
