// The session store: who is signed in, restored from browser storage without
// a server call, wired to the service clients and the encrypted cache, kept
// in step across tabs of the web build, switched between organisations and
// signed out. Tokens never reach the log.

import {
  createContext,
  useContext,
  useEffect,
  useMemo,
  useRef,
  useState,
  type ReactNode,
} from "react";
import {
  appFetch,
  armSessionExpiry,
  disarmSessionExpiry,
  SESSION_EXPIRED_MESSAGE,
  setSessionExpiredHandler,
} from "./appFetch";
import { resetAgentStatus } from "./agentStatus";
import { clearComposerState } from "./composerStore";
import {
  bindEncryptedCache,
  purgeCachedSpace,
  unbindEncryptedCache,
  wipeEncryptedCache,
} from "./encryptedCache";
import { EngineClient, type EngineRequestOptions, type StoredTokens } from "./engineClient";
import { clientEnvironment } from "./clientEnvironment";
import { logger } from "./logger";
import { isAndroid } from "./platform";
import {
  KEYS,
  productOf,
  readKey,
  readSession,
  removeSessionKeys,
  SIGNED_OUT,
  writeKey,
  type Org,
  type Session,
  type User,
} from "./sessionKeys";
import { clearTtlCaches } from "./ttlCache";
import { clearUploadUrlCaches } from "./uploads";
import { showErrorToast } from "./errorToasts";
import { tellMemoryListeners } from "./memoryListeners";
import { clearRoomMemory } from "./roomSync";

export const AUTH_CHANNEL = "ovela-auth";

export interface LoginInput {
  token: string;
  space: string;
  agentId: string;
  refreshToken?: string | null;
  sessionToken?: string | null;
  user?: User | null;
  org?: Org | null;
  orgs?: Org[];
}

export interface AuthActions {
  login: (session: LoginInput) => void;
  updateTokens: (token: string, refreshToken: string, sessionToken?: string) => void;
  updateOrg: (org: Org) => void;
  setOrgs: (orgs: Org[]) => void;
  switchOrg: (orgId: number | string) => Promise<void>;
  logout: () => void;
  ovelaFetch: (path: string, options?: EngineRequestOptions) => Promise<Response>;
  setNotificationHandler: (handler: ((message: unknown) => void) | null) => void;
}

// The push module loads on demand; the build that has web push installs its
// loader. Without one, registration stops at once (as in the desktop build,
// whose push configuration is empty).
export interface PushModule {
  initializeFirebase: () => Promise<boolean> | boolean;
  getFCMToken: (options?: { askPermission?: boolean }) => Promise<string | null>;
  onForegroundMessage: (listener: (message: unknown) => void) => () => void;
  onTokenRefresh: (listener: () => void) => () => void;
  removeWorkerListener?: () => void;
}

let pushLoader: (() => Promise<PushModule>) | null = null;

export function setPushModuleLoader(loader: (() => Promise<PushModule>) | null): void {
  pushLoader = loader;
}

// The Android wrapper's bridge, when the page runs inside it.
interface AndroidBridge {
  storeSession?: (space: string, token: string, engineOrigin: string) => void;
  clearAllSessions?: () => void;
}

function android(): AndroidBridge | null {
  if (!isAndroid()) return null;
  const bridge = (globalThis as { OvelaAndroid?: AndroidBridge }).OvelaAndroid;
  return bridge ?? null;
}

/** The member's stored tokens, only while storage still belongs to `agentId`. */
function storedTokensOf(agentId: string | null): StoredTokens | null {
  if (readKey(KEYS.agentId) !== agentId) return null;
  return {
    token: readKey(KEYS.token),
    refreshToken: readKey(KEYS.refreshToken),
    sessionToken: readKey(KEYS.sessionToken),
    space: readKey(KEYS.space),
  };
}

const StateContext = createContext<Session | null>(null);
const ActionsContext = createContext<AuthActions | null>(null);

export function AuthProvider({ children }: { children: ReactNode }) {
  const [session, setSessionState] = useState<Session>(() => readSession());
  const current = useRef(session);
  const setState = (next: Session) => {
    current.current = next;
    setSessionState(next);
  };

  const push = useRef<{
    module: PushModule | null;
    token: string | null;
    handler: ((message: unknown) => void) | null;
    stopForeground: (() => void) | null;
    stopRefresh: (() => void) | null;
    running: boolean;
  }>({
    module: null,
    token: null,
    handler: null,
    stopForeground: null,
    stopRefresh: null,
    running: false,
  });

  const { actions, internal } = useMemo(() => {
    const sendPushToken = async (token: string): Promise<boolean> => {
      const platform = isAndroid() ? "android" : "web";
      try {
        const res = await appFetch("/api/me/push-token", {
          method: "POST",
          headers: { "Content-Type": "application/json" },
          body: JSON.stringify({ token, platform }),
        });
        if (!res.ok) {
          logger.error("auth", "Failed to register push token:", res.status);
          return false;
        }
        push.current.token = token;
        logger.info("auth", `Push token registered (${platform})`);
        return true;
      } catch (error) {
        logger.error("auth", "Failed to register push token:", error);
        return false;
      }
    };

    const registerPush = async () => {
      const p = push.current;
      if (p.running || p.token !== null || !pushLoader) return;
      p.running = true;
      try {
        p.module ??= await pushLoader();
        const push_ = p.module;
        if (!(await push_.initializeFirebase())) return;
        const token = await push_.getFCMToken();
        if (token) await sendPushToken(token);
        p.stopForeground ??= push_.onForegroundMessage((message) => p.handler?.(message));
        p.stopRefresh ??= push_.onTokenRefresh(() => {
          void push_.getFCMToken({ askPermission: false }).then(async (next) => {
            if (next && next !== p.token && (await sendPushToken(next))) {
              logger.info("auth", "Push token refreshed via onTokenRefresh");
            }
          });
        });
      } catch (error) {
        logger.error("auth", "Failed to register push token:", error);
      } finally {
        p.running = false;
      }
    };

    const tearDownPush = (local: boolean) => {
      const p = push.current;
      p.stopForeground?.();
      p.stopRefresh?.();
      p.stopForeground = p.stopRefresh = null;
      p.module?.removeWorkerListener?.();
      const token = p.token;
      p.token = null;
      if (local && token !== null) {
        appFetch(`/api/me/push-token?token=${encodeURIComponent(token)}`, {
          method: "DELETE",
          keepalive: true,
        }).catch((error: unknown) =>
          logger.error("auth", "Failed to unregister push token:", error),
        );
      }
    };

    const purgeRemoved = (orgs: Org[]) => {
      if (orgs.length === 0) return;
      const kept = new Set(orgs.map((o) => o.space_id));
      for (const old of current.current.orgs) {
        if (!kept.has(old.space_id)) void purgeCachedSpace(old.space_id);
      }
    };

    const storeAndroidSession = (space: string | null, token: string) => {
      if (space) android()?.storeSession?.(space, token, clientEnvironment().engineOrigin);
    };

    const login = (input: LoginInput) => {
      resetAgentStatus();
      // The photo store keeps its index of known avatars; the role cache and the like start afresh.
      tellMemoryListeners("signIn");
      EngineClient.setSession({
        token: input.token,
        refreshToken: input.refreshToken ?? null,
        space: input.space,
      });
      armSessionExpiry();
      // Member and space first: another tab reads them when it hears the new token.
      writeKey(KEYS.agentId, input.agentId);
      writeKey(KEYS.space, input.space);
      writeKey(KEYS.token, input.token);
      writeKey(KEYS.refreshToken, input.refreshToken ?? null);
      writeKey(KEYS.sessionToken, input.sessionToken ?? null);
      const prev = current.current;
      if (input.user) writeKey(KEYS.user, JSON.stringify(input.user));
      if (input.org) writeKey(KEYS.org, JSON.stringify(input.org));
      if (input.orgs) {
        purgeRemoved(input.orgs);
        writeKey(KEYS.orgs, JSON.stringify(input.orgs));
      }
      setState({
        token: input.token,
        refreshToken: input.refreshToken ?? null,
        space: input.space,
        agentId: input.agentId,
        sessionToken: input.sessionToken ?? null,
        user: input.user ?? prev.user,
        org: input.org ?? prev.org,
        orgs: input.orgs ?? prev.orgs,
      });
      void registerPush();
      storeAndroidSession(input.space, input.token);
    };

    const updateTokens = (token: string, refreshToken: string, sessionToken?: string) => {
      const space = EngineClient.getSession().space;
      EngineClient.setSession({ token, refreshToken, space });
      writeKey(KEYS.token, token);
      writeKey(KEYS.refreshToken, refreshToken);
      if (sessionToken) writeKey(KEYS.sessionToken, sessionToken);
      setState({
        ...current.current,
        token,
        refreshToken,
        ...(sessionToken ? { sessionToken } : {}),
      });
      storeAndroidSession(space, token);
    };

    const adoptTokens = (stored: StoredTokens) => {
      if (!stored.token || !stored.refreshToken) return;
      const space = EngineClient.getSession().space;
      EngineClient.setSession({ token: stored.token, refreshToken: stored.refreshToken, space });
      setState({
        ...current.current,
        token: stored.token,
        refreshToken: stored.refreshToken,
        ...(stored.sessionToken ? { sessionToken: stored.sessionToken } : {}),
      });
    };

    const endSession = (local: boolean) => {
      disarmSessionExpiry();
      const prev = current.current;
      if (prev.token && prev.space) tearDownPush(local);
      android()?.clearAllSessions?.();
      EngineClient.setSession({ token: null, refreshToken: null, space: null });
      if (local) void wipeEncryptedCache();
      else unbindEncryptedCache();
      clearRoomMemory();
      clearTtlCaches();
      resetAgentStatus();
      clearComposerState();
      clearUploadUrlCaches();
      // Scroll positions, photos (with their index), tabs and roles.
      tellMemoryListeners("signOut");
      if (local) {
        removeSessionKeys();
        try {
          const channel = new BroadcastChannel(AUTH_CHANNEL);
          channel.postMessage({ type: "logout" });
          channel.close();
        } catch {
          // without BroadcastChannel the storage event tells the other tabs
        }
      }
      setState({ ...SIGNED_OUT, orgs: [] });
    };

    const updateOrg = (org: Org) => {
      writeKey(KEYS.org, JSON.stringify(org));
      const orgs = current.current.orgs.map((o) => (o.id === org.id ? { ...o, ...org } : o));
      writeKey(KEYS.orgs, JSON.stringify(orgs));
      setState({ ...current.current, org, orgs });
    };

    const setOrgs = (orgs: Org[]) => {
      purgeRemoved(orgs);
      writeKey(KEYS.orgs, JSON.stringify(orgs));
      setState({ ...current.current, orgs });
    };

    const switchOrg = async (orgId: number | string) => {
      const res = await appFetch("/api/orgs/switch", {
        method: "POST",
        headers: { "Content-Type": "application/json" },
        body: JSON.stringify({ org_id: orgId }),
      });
      const body = (await res.json().catch(() => ({}))) as Record<string, unknown> | null;
      const b = (body && typeof body === "object" ? body : {}) as {
        error?: unknown;
        sessionToken?: unknown;
        membership?: {
          ovela_token?: unknown;
          ovela_refresh_token?: unknown;
          ovela_agent_id?: unknown;
        };
        org?: Org & { space_id?: unknown };
        user?: User;
        orgs?: unknown;
      };
      if (!res.ok) {
        throw new Error(
          typeof b.error === "string" && b.error ? b.error : "Failed to switch organization",
        );
      }
      const token = b.membership?.ovela_token;
      const space = b.org?.space_id;
      if (
        typeof b.sessionToken !== "string" ||
        typeof token !== "string" ||
        typeof space !== "string"
      ) {
        throw new Error("Failed to connect to chat server. Please try again.");
      }
      if (space !== current.current.space) {
        clearComposerState();
        clearUploadUrlCaches();
      }
      const refresh = b.membership?.ovela_refresh_token;
      const agent = b.membership?.ovela_agent_id;
      login({
        token,
        refreshToken: typeof refresh === "string" ? refresh : null,
        space,
        agentId: typeof agent === "string" && agent ? agent : "unknown",
        sessionToken: b.sessionToken,
        user: b.user ?? null,
        org: b.org ?? null,
        ...(Array.isArray(b.orgs) ? { orgs: b.orgs as Org[] } : {}),
      });
    };

    const publicActions: AuthActions = {
      login,
      updateTokens,
      updateOrg,
      setOrgs,
      switchOrg,
      logout: () => endSession(true),
      ovelaFetch: (path, options) => EngineClient.request(path, options),
      setNotificationHandler: (handler) => {
        push.current.handler = handler;
      },
    };
    return { actions: publicActions, internal: { endSession, adoptTokens, registerPush } };
  }, []);

  // Wiring to the service clients, once, before the first render's children.
  const wired = useRef(false);
  if (!wired.current) {
    wired.current = true;
    EngineClient.configure(
      { token: session.token, refreshToken: session.refreshToken, space: session.space },
      {
        onTokens: (token, refreshToken, sessionToken) =>
          actions.updateTokens(token, refreshToken, sessionToken),
        onAuthFailure: () => actions.logout(),
        onError: (message) => showErrorToast(message),
        storedTokens: () => storedTokensOf(current.current.agentId),
      },
    );
    setSessionExpiredHandler({
      onExpired: () => {
        showErrorToast(SESSION_EXPIRED_MESSAGE);
        actions.logout();
      },
    });
  }

  const member =
    session.token && session.agentId && session.agentId !== "unknown" ? session.agentId : null;
  bindEncryptedCache(member, session.space);

  useEffect(() => {
    if (session.token && session.space) void internal.registerPush();
  }, [session.token, session.space, internal]);

  // Cross-tab sync.
  useEffect(() => {
    const endRemotely = () => {
      if (EngineClient.getToken()) internal.endSession(false);
    };
    const onStorage = (event: StorageEvent) => {
      if (event.storageArea && event.storageArea !== localStorage) return;
      if (event.key === null || (event.key === KEYS.token && event.newValue === null)) {
        endRemotely();
        return;
      }
      if (
        event.key !== KEYS.token &&
        event.key !== KEYS.refreshToken &&
        event.key !== KEYS.sessionToken
      ) {
        return;
      }
      const engine = EngineClient.getSession();
      if (!engine.token) return;
      const stored = storedTokensOf(current.current.agentId);
      if (!stored?.token || !stored.refreshToken || stored.space !== engine.space) return;
      if (stored.token === engine.token && stored.refreshToken === engine.refreshToken) return;
      internal.adoptTokens(stored);
    };
    window.addEventListener("storage", onStorage);
    let channel: BroadcastChannel | null = null;
    if (typeof BroadcastChannel !== "undefined") {
      channel = new BroadcastChannel(AUTH_CHANNEL);
      channel.onmessage = (event: MessageEvent) => {
        if ((event.data as { type?: unknown } | null)?.type === "logout") endRemotely();
      };
    }
    return () => {
      window.removeEventListener("storage", onStorage);
      channel?.close();
    };
  }, [internal]);

  return (
    <StateContext.Provider value={session}>
      <ActionsContext.Provider value={actions}>{children}</ActionsContext.Provider>
    </StateContext.Provider>
  );
}

export function useAuthState(): Session {
  const state = useContext(StateContext);
  if (state === null) throw new Error("useAuthState must be used within AuthProvider");
  return state;
}

export function useAuthStateOptional(): Session | null {
  return useContext(StateContext);
}

export function useAuthActions(): AuthActions {
  const actions = useContext(ActionsContext);
  if (actions === null) throw new Error("useAuthActions must be used within AuthProvider");
  return actions;
}

export function useAuth(): Session & AuthActions {
  return { ...useAuthState(), ...useAuthActions() };
}

export function useProduct(): "business" | "teams" {
  return productOf(useAuthStateOptional()?.org);
}

export { productOf };

/**
 * A fixed session without sign-in, storage or requests, for pages mounted
 * over given data (benchmark pages and render tests).
 */
export function SessionValuesProvider({
  session,
  children,
}: {
  session: Session;
  children: ReactNode;
}) {
  return <StateContext.Provider value={session}>{children}</StateContext.Provider>;
}
