// Deep links in the desktop shell: the link the app was started with opens
// its room; links that arrive while the app runs open rooms or finish the
// desktop's Google sign-in.

import { useEffect, useRef } from "react";
import { useNavigate } from "react-router";
import { useAuthActions } from "./AuthProvider";
import { parseAuthCallback, parseRoomLink, takePendingSignIn, type RoomLink } from "./deepLinks";
import { logger } from "./logger";
import { invoke, listen, type UnlistenFn } from "./nativeShell";
import { isDesktopShell } from "./platform";
import { KEYS, writeKey } from "./sessionKeys";

const TAG = "deep-link";

function linksOf(value: unknown): string[] {
  return Array.isArray(value) ? value.filter((v): v is string => typeof v === "string") : [];
}

export function useDeepLinks(): void {
  const navigate = useNavigate();
  const { login } = useAuthActions();
  const latest = useRef({ navigate, login });
  latest.current = { navigate, login };

  useEffect(() => {
    if (!isDesktopShell()) return;
    let torn = false;
    let unlisten: UnlistenFn | null = null;

    const open = (link: RoomLink) => {
      logger.info(TAG, "Opening", link.path);
      void latest.current.navigate(link.path, link.state ? { state: link.state } : undefined);
    };

    const handleCallback = (address: string): boolean => {
      const callback = parseAuthCallback(address);
      if (!callback) return false;
      if (!takePendingSignIn()) {
        logger.warn(TAG, "Auth callback received without a pending SSO flow, ignoring");
        return true;
      }
      logger.info(TAG, "Received auth callback");
      if (callback.ovelaToken && callback.spaceId && callback.agentId) {
        latest.current.login({
          token: callback.ovelaToken,
          space: callback.spaceId,
          agentId: callback.agentId,
          refreshToken: callback.ovelaRefreshToken || null,
          sessionToken: callback.sessionToken,
          user: typeof callback.user.id === "number" ? (callback.user as never) : null,
          org: callback.org,
          orgs: callback.orgs,
        });
        void latest.current.navigate("/dashboard", { replace: true });
      } else {
        writeKey(KEYS.sessionToken, callback.sessionToken);
        void latest.current.navigate("/create-org", { replace: true });
      }
      return true;
    };

    void (async () => {
      try {
        const start = linksOf(await invoke("plugin:deep-link|get_current"));
        if (torn) return;
        const first = start.map(parseRoomLink).find((link) => link !== null);
        if (first) open(first);
      } catch (error) {
        logger.debug(TAG, "No start link:", error);
      }
    })();

    void listen<unknown>("deep-link://new-url", (event) => {
      for (const address of linksOf(event.payload)) {
        const room = parseRoomLink(address);
        if (room) {
          open(room);
          return;
        }
        if (handleCallback(address)) return;
      }
    }).then(
      (stop) => {
        if (torn) void stop().catch(() => {});
        else unlisten = stop;
      },
      (error: unknown) => logger.error(TAG, "Failed to register deep link listener:", error),
    );

    return () => {
      torn = true;
      void unlisten?.().catch(() => {});
    };
  }, []);
}
