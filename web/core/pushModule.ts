// The session store's view of the push module: loads web/core/push.ts on
// demand and adapts it (quiet token reads, the listener clean-up, and the
// foreground subscription, which the module only has once the SDK loaded).

import type { PushModule } from "./AuthProvider";

type Push = typeof import("./push");

export function adaptPushModule(push: Push): PushModule {
  return {
    initializeFirebase: () => push.initializeFirebase(),
    getFCMToken: (options) => push.getFCMToken(undefined, options?.askPermission === false),
    onForegroundMessage: (listener) => {
      let stop: (() => void) | null = null;
      let stopped = false;
      void push.onForegroundMessage(listener).then((unsubscribe) => {
        if (stopped) unsubscribe?.();
        else stop = unsubscribe;
      });
      return () => {
        stopped = true;
        stop?.();
        stop = null;
      };
    },
    onTokenRefresh: (listener) => push.onTokenRefresh(listener),
    removeWorkerListener: () => push.cleanupServiceWorkerListener(),
  };
}

export function loadPushModule(): Promise<PushModule> {
  return import("./push").then(adaptPushModule);
}
