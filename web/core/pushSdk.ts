// The messaging SDK behind the push module: the one module that imports it,
// loaded only once push is configured (never in the desktop build). Tests
// put a module with the same exports in its place.

import { initializeApp, type FirebaseApp } from "firebase/app";
import { getMessaging, getToken, onMessage, type Messaging } from "firebase/messaging";
import type { PushConfig } from "./pushRules";

export type PushApp = FirebaseApp;
export type PushMessaging = Messaging;

/** The app of the push project. */
export function createApp(config: PushConfig): PushApp {
  return initializeApp(config);
}

export function createMessaging(app: PushApp): PushMessaging {
  return getMessaging(app);
}

export function messagingToken(
  messaging: PushMessaging,
  options: { vapidKey?: string; serviceWorkerRegistration?: ServiceWorkerRegistration },
): Promise<string> {
  return getToken(messaging, options);
}

export function onMessagingMessage(
  messaging: PushMessaging,
  handler: (message: unknown) => void,
): () => void {
  return onMessage(messaging, handler);
}
