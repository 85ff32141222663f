// Web push: the device's messaging token and foreground messages. In the
// web build through the messaging SDK and the service worker
// "/firebase-messaging-sw.js"; inside the Android wrapper the token comes
// from the wrapper; the desktop build has no push configuration, so push
// stays off and the SDK is never loaded. The session store loads this
// module on its first push registration and sends the token on.

import { buildSettings } from "./buildSettings";
import { logger } from "./logger";
import { isAndroid } from "./platform";
import { isPushConfigured, serviceWorkerUrl } from "./pushRules";
import type { PushApp, PushMessaging } from "./pushSdk";

export { isAndroid, serviceWorkerUrl };

const TAG = "firebase";
export const ANDROID_TOKEN_WAIT_MS = 5000;

// The globals the Android wrapper shares with the page.
interface AndroidGlobals {
  __ovelaFcmToken?: string;
  __ovelaFcmTokenPendingResolvers?: ((token: string) => void)[];
  __ovelaFcmTokenReady?: (token: string) => void;
  __ovelaFcmTokenRefresh?: (token: string) => void;
  __pendingOvelaFcmToken?: string;
  __ovelaFcmMessage?: (title: string, body: string) => void;
  OvelaAndroid?: { getFcmToken?: () => unknown };
}

const globals = () => globalThis as unknown as AndroidGlobals;

const refreshListeners = new Set<() => void>();

function tellRefreshListeners(): void {
  for (const listener of [...refreshListeners]) {
    try {
      listener();
    } catch (error) {
      logger.error(TAG, "Token refresh listener failed:", error);
    }
  }
}

/** A token from the wrapper: kept, handed to everyone waiting, else announced when new. */
function receiveAndroidToken(token: unknown): void {
  if (typeof token !== "string" || token === "") return;
  const g = globals();
  const before = g.__ovelaFcmToken;
  g.__ovelaFcmToken = token;
  const waiting = g.__ovelaFcmTokenPendingResolvers ?? [];
  g.__ovelaFcmTokenPendingResolvers = [];
  for (const resolve of waiting) resolve(token);
  if (waiting.length === 0 && token !== before) tellRefreshListeners();
}

if (typeof window !== "undefined") {
  const g = globals();
  g.__ovelaFcmTokenReady = receiveAndroidToken;
  g.__ovelaFcmTokenRefresh = receiveAndroidToken;
  if (g.__pendingOvelaFcmToken !== undefined) {
    const pending = g.__pendingOvelaFcmToken;
    delete g.__pendingOvelaFcmToken;
    receiveAndroidToken(pending);
  }
}

export function getAndroidFcmToken(): string | null {
  return globals().__ovelaFcmToken ?? null;
}

function waitForAndroidToken(): Promise<string | null> {
  const g = globals();
  const known = g.__ovelaFcmToken;
  if (known) return Promise.resolve(known);
  let fromBridge: unknown;
  try {
    fromBridge = g.OvelaAndroid?.getFcmToken?.();
  } catch (error) {
    logger.warn(TAG, "Android bridge getFcmToken failed:", error);
  }
  if (typeof fromBridge === "string" && fromBridge !== "") {
    receiveAndroidToken(fromBridge);
    return Promise.resolve(fromBridge);
  }
  return new Promise((resolve) => {
    const resolver = (token: string) => {
      clearTimeout(timer);
      resolve(token);
    };
    const timer = setTimeout(() => {
      const list = g.__ovelaFcmTokenPendingResolvers;
      const at = list ? list.indexOf(resolver) : -1;
      if (list && at >= 0) list.splice(at, 1);
      logger.warn(TAG, "Timed out waiting for Android FCM token");
      resolve(null);
    }, ANDROID_TOKEN_WAIT_MS);
    (g.__ovelaFcmTokenPendingResolvers ??= []).push(resolver);
  });
}

// The web build's state: the SDK (loaded on demand), its app and messaging
// instance and the worker registration, each made once.
type Sdk = typeof import("./pushSdk");
let sdk: Promise<Sdk> | null = null;
let app: PushApp | null = null;
let messaging: PushMessaging | null = null;
let registration: Promise<ServiceWorkerRegistration | null> | null = null;
let workerListener: AbortController | null = null;
let warnedNotConfigured = false;

const pushConfig = () => buildSettings.push;

function loadSdk(): Promise<Sdk> {
  sdk ??= import("./pushSdk").catch((error: unknown) => {
    sdk = null;
    throw error;
  });
  return sdk;
}

async function pushApp(): Promise<PushApp> {
  const loaded = await loadSdk();
  app ??= loaded.createApp(pushConfig());
  return app;
}

function listenToWorker(container: ServiceWorkerContainer): void {
  workerListener?.abort();
  workerListener = new AbortController();
  container.addEventListener(
    "message",
    (event: MessageEvent) => {
      const data: unknown = event.data;
      if (typeof data === "object" && data !== null && "type" in data) {
        if (data.type === "FCM_TOKEN_REFRESH") tellRefreshListeners();
      }
    },
    { signal: workerListener.signal },
  );
}

async function registerServiceWorker(): Promise<ServiceWorkerRegistration | null> {
  if (typeof navigator === "undefined" || !("serviceWorker" in navigator)) {
    logger.warn(TAG, "Service workers not supported");
    return null;
  }
  try {
    const container = navigator.serviceWorker;
    const made = await container.register(serviceWorkerUrl(pushConfig()));
    await container.ready;
    listenToWorker(container);
    return made;
  } catch (error) {
    logger.error(TAG, "Failed to register service worker:", error);
    return null;
  }
}

/** The worker registration, made once; a failed one is tried again next time. */
function serviceWorkerRegistration(): Promise<ServiceWorkerRegistration | null> {
  registration ??= registerServiceWorker().then((made) => {
    if (made === null) registration = null;
    return made;
  });
  return registration;
}

export async function initializeFirebase(): Promise<boolean> {
  if (isAndroid()) return true;
  if (!isPushConfigured(pushConfig())) {
    // The configuration is fixed when the page is built: saying so once is enough,
    // however often the session store tries again.
    if (!warnedNotConfigured)
      logger.warn(TAG, "Firebase not configured. Push notifications disabled.");
    warnedNotConfigured = true;
    return false;
  }
  try {
    await pushApp();
  } catch (error) {
    logger.error(TAG, "Failed to initialize Firebase:", error);
    return false;
  }
  await serviceWorkerRegistration();
  return true;
}

/** The messaging instance, made once; null inside Android, without push or when it cannot be made. */
export async function getFirebaseMessaging(): Promise<PushMessaging | null> {
  if (messaging) return messaging;
  if (isAndroid() || !isPushConfigured(pushConfig())) return null;
  try {
    const loaded = await loadSdk();
    const made = await pushApp();
    messaging ??= loaded.createMessaging(made);
    return messaging;
  } catch (error) {
    logger.error(TAG, "Failed to initialize Firebase Messaging:", error);
    return null;
  }
}

export async function requestNotificationPermission(): Promise<boolean> {
  if (typeof Notification === "undefined") {
    logger.warn(TAG, "Notifications not supported in this browser");
    return false;
  }
  if (Notification.permission === "granted") return true;
  if (Notification.permission === "denied") {
    logger.warn(TAG, "Notification permission denied");
    return false;
  }
  return (await Notification.requestPermission()) === "granted";
}

/** The device's token; `quiet` never asks for permission. */
export async function getFCMToken(vapidKey?: string, quiet = false): Promise<string | null> {
  if (isAndroid()) return waitForAndroidToken();
  const instance = await getFirebaseMessaging();
  if (!instance) return null;
  if (quiet) {
    if (typeof Notification === "undefined" || Notification.permission !== "granted") return null;
  } else if (!(await requestNotificationPermission())) {
    return null;
  }
  try {
    const loaded = await loadSdk();
    const worker = registration ? await registration : null;
    return await loaded.messagingToken(instance, {
      ...(vapidKey ? { vapidKey } : {}),
      ...(worker ? { serviceWorkerRegistration: worker } : {}),
    });
  } catch (error) {
    logger.error(TAG, "Failed to get FCM token:", error);
    return null;
  }
}

/** Hands each message that arrives while the page is open to `handler`. */
export async function onForegroundMessage(
  handler: (message: unknown) => void,
): Promise<(() => void) | null> {
  if (isAndroid()) {
    const g = globals();
    const receive = (title: string, body: string) => handler({ notification: { title, body } });
    g.__ovelaFcmMessage = receive;
    return () => {
      if (g.__ovelaFcmMessage === receive) delete g.__ovelaFcmMessage;
    };
  }
  const instance = await getFirebaseMessaging();
  if (!instance) return null;
  try {
    return (await loadSdk()).onMessagingMessage(instance, handler);
  } catch (error) {
    logger.error(TAG, "Failed to listen for foreground messages:", error);
    return null;
  }
}

export function onTokenRefresh(listener: () => void): () => void {
  refreshListeners.add(listener);
  return () => {
    refreshListeners.delete(listener);
  };
}

export function cleanupServiceWorkerListener(): void {
  workerListener?.abort();
  workerListener = null;
}
