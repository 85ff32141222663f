import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { PushConfig } from "./pushRules";

// The SDK seam: records what the push module asks of it.
const sdk = vi.hoisted(() => ({
  loaded: false,
  createApp: (() => ({})) as (config: unknown) => unknown,
  tokens: [] as string[],
  calls: [] as string[],
}));

vi.mock("./pushSdk", () => {
  sdk.loaded = true;
  return {
    createApp: (config: unknown) => {
      sdk.calls.push("createApp");
      return sdk.createApp(config);
    },
    createMessaging: () => {
      sdk.calls.push("createMessaging");
      return { messaging: true };
    },
    messagingToken: async (_m: unknown, options: { serviceWorkerRegistration?: unknown }) => {
      sdk.calls.push(options.serviceWorkerRegistration ? "token with worker" : "token");
      return sdk.tokens.shift() ?? "token-x";
    },
    onMessagingMessage: () => () => {},
  };
});

const CONFIG: PushConfig = {
  apiKey: "key",
  authDomain: "",
  projectId: "proj",
  storageBucket: "",
  messagingSenderId: "42",
  appId: "1:42:web:abc",
};
const EMPTY: PushConfig = {
  ...CONFIG,
  apiKey: "",
  projectId: "",
  messagingSenderId: "",
  appId: "",
};

type Push = typeof import("./push");
/** A fresh push module built with `config`. */
const loadPush = async (config: PushConfig = EMPTY): Promise<Push> => {
  vi.resetModules();
  (await import("./buildSettings")).buildSettings.push = config;
  return import("./push");
};

const g = globalThis as Record<string, unknown>;
const ANDROID_KEYS = [
  "__ovelaPlatform",
  "__ovelaFcmToken",
  "__ovelaFcmTokenPendingResolvers",
  "__ovelaFcmTokenReady",
  "__ovelaFcmTokenRefresh",
  "__pendingOvelaFcmToken",
  "__ovelaFcmMessage",
  "OvelaAndroid",
];

/** A service worker container whose messages the test sends. */
function fakeWorkers() {
  const target = new EventTarget();
  const registration = { scope: "/" };
  const register = vi.fn(async () => registration);
  Object.defineProperty(navigator, "serviceWorker", {
    configurable: true,
    value: Object.assign(target, { register, ready: Promise.resolve(registration) }),
  });
  const send = (data: unknown) => target.dispatchEvent(new MessageEvent("message", { data }));
  return { register, send };
}

function fakeNotifications(permission: NotificationPermission, answer: NotificationPermission) {
  const requestPermission = vi.fn(async () => answer);
  vi.stubGlobal("Notification", { permission, requestPermission });
  return requestPermission;
}

let warn: { mock: { calls: unknown[][] } };

beforeEach(() => {
  warn = vi.spyOn(console, "warn").mockImplementation(() => {});
  sdk.loaded = false;
  sdk.calls = [];
  sdk.tokens = [];
});

afterEach(() => {
  for (const key of ANDROID_KEYS) delete g[key];
  delete (navigator as unknown as Record<string, unknown>).serviceWorker;
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

const warnings = () => warn.mock.calls.map((c) => String(c[0]));

describe("without a push configuration (the desktop build)", () => {
  it("answers false after one warning, registers no worker and never loads the SDK", async () => {
    const { register } = fakeWorkers();
    const push = await loadPush();
    expect(await push.initializeFirebase()).toBe(false);
    expect(await push.initializeFirebase()).toBe(false);
    expect(warnings()).toEqual([
      "[firebase] Firebase not configured. Push notifications disabled.",
    ]);
    expect(await push.getFCMToken()).toBeNull();
    expect(await push.onForegroundMessage(() => {})).toBeNull();
    expect(register).not.toHaveBeenCalled();
    expect(sdk.loaded).toBe(false);
  });
});

describe("the web build with push configured", () => {
  it("registers the worker once at its address and asks for the token with it", async () => {
    const { register } = fakeWorkers();
    const ask = fakeNotifications("default", "granted");
    sdk.tokens = ["token-1"];
    const push = await loadPush(CONFIG);
    expect(await push.initializeFirebase()).toBe(true);
    expect(await push.initializeFirebase()).toBe(true);
    expect(register.mock.calls).toEqual([[push.serviceWorkerUrl(CONFIG)]]);
    expect(await push.getFCMToken()).toBe("token-1");
    expect(ask).toHaveBeenCalledTimes(1);
    expect(sdk.calls).toEqual(["createApp", "createMessaging", "token with worker"]);
  });

  it.each([
    ["quiet, permission not yet given", "default", true, null, 0],
    ["asking, and refused", "default", false, null, 1],
    ["denied", "denied", false, null, 0],
    ["quiet, permission given", "granted", true, "token-1", 0],
  ] as const)(
    "reads no token without permission: %s",
    async (_n, permission, quiet, token, asked) => {
      fakeWorkers();
      const ask = fakeNotifications(permission, "denied");
      sdk.tokens = ["token-1"];
      const push = await loadPush(CONFIG);
      await push.initializeFirebase();
      expect(await push.getFCMToken(undefined, quiet)).toBe(token);
      expect(ask).toHaveBeenCalledTimes(asked);
    },
  );

  it("tells refresh listeners of the worker's token refresh until the listener is removed", async () => {
    const { send } = fakeWorkers();
    const push = await loadPush(CONFIG);
    await push.initializeFirebase();
    const listener = vi.fn();
    push.onTokenRefresh(listener);
    send({ type: "SOMETHING_ELSE" });
    send({ type: "FCM_TOKEN_REFRESH" });
    expect(listener).toHaveBeenCalledTimes(1);
    push.cleanupServiceWorkerListener();
    send({ type: "FCM_TOKEN_REFRESH" });
    expect(listener).toHaveBeenCalledTimes(1);
  });

  it("logs a failed registration and tries again the next time", async () => {
    const { register } = fakeWorkers();
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    register.mockRejectedValueOnce(new Error("blocked"));
    const push = await loadPush(CONFIG);
    expect(await push.initializeFirebase()).toBe(true);
    expect(String(error.mock.calls[0]?.[0])).toBe("[firebase] Failed to register service worker:");
    await push.initializeFirebase();
    expect(register).toHaveBeenCalledTimes(2);
  });
});

describe("inside the Android wrapper", () => {
  beforeEach(() => {
    g.__ovelaPlatform = "android";
  });

  it("uses a token the wrapper delivered before the module loaded", async () => {
    g.__pendingOvelaFcmToken = "early";
    const push = await loadPush();
    expect(g.__pendingOvelaFcmToken).toBeUndefined();
    expect(await push.initializeFirebase()).toBe(true);
    expect(push.getAndroidFcmToken()).toBe("early");
    expect(await push.getFCMToken()).toBe("early");
    expect(sdk.loaded).toBe(false);
  });

  it("asks the bridge's getFcmToken when no token is known", async () => {
    g.OvelaAndroid = { getFcmToken: () => "from-bridge" };
    const push = await loadPush();
    expect(await push.getFCMToken()).toBe("from-bridge");
    expect(push.getAndroidFcmToken()).toBe("from-bridge");
  });

  it("waits for the wrapper's token, and answers null with a warning after 5000 ms", async () => {
    vi.useFakeTimers();
    const push = await loadPush();
    const first = push.getFCMToken();
    const ready = g.__ovelaFcmTokenReady as (token: string) => void;
    ready("late");
    expect(await first).toBe("late");

    g.__ovelaFcmToken = undefined;
    const second = push.getFCMToken();
    await vi.advanceTimersByTimeAsync(4999);
    expect(warnings()).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(await second).toBeNull();
    expect(warnings()).toEqual(["[firebase] Timed out waiting for Android FCM token"]);
    expect(g.__ovelaFcmTokenPendingResolvers).toEqual([]);
  });

  it("tells refresh listeners only of a new token that nobody waited for", async () => {
    const push = await loadPush();
    const listener = vi.fn();
    push.onTokenRefresh(listener);
    const refresh = g.__ovelaFcmTokenRefresh as (token: string) => void;
    const waited = push.getFCMToken();
    refresh("t1");
    expect(await waited).toBe("t1");
    expect(listener).not.toHaveBeenCalled();
    refresh("t1");
    expect(listener).not.toHaveBeenCalled();
    refresh("t2");
    expect(listener).toHaveBeenCalledTimes(1);
  });

  it("hands the wrapper's foreground messages on until unsubscribed", async () => {
    const push = await loadPush();
    const handler = vi.fn();
    const stop = await push.onForegroundMessage(handler);
    (g.__ovelaFcmMessage as (title: string, body: string) => void)("Hi", "there");
    expect(handler).toHaveBeenCalledWith({ notification: { title: "Hi", body: "there" } });
    stop!();
    expect(g.__ovelaFcmMessage).toBeUndefined();
  });
});

describe("the session store's push module", () => {
  it("reads quietly when asked not to ask, and unsubscribes a foreground listener made late", async () => {
    const { adaptPushModule } = await import("./pushModule");
    const stopped = vi.fn();
    let subscribe!: (stop: () => void) => void;
    const push = {
      getFCMToken: vi.fn(async () => "t"),
      onForegroundMessage: vi.fn(() => new Promise<() => void>((r) => (subscribe = r))),
      cleanupServiceWorkerListener: vi.fn(),
    };
    const module = adaptPushModule(push as unknown as Push);
    await module.getFCMToken({ askPermission: false });
    await module.getFCMToken();
    expect(push.getFCMToken.mock.calls).toEqual([
      [undefined, true],
      [undefined, false],
    ]);
    const stop = module.onForegroundMessage(() => {});
    stop();
    subscribe(stopped);
    await Promise.resolve();
    expect(stopped).toHaveBeenCalledTimes(1);
    module.removeWorkerListener!();
    expect(push.cleanupServiceWorkerListener).toHaveBeenCalledTimes(1);
  });
});
