// The service worker "/firebase-messaging-sw.js", built into one classic
// script with the messaging SDK inside (the front-end build writes it to the
// root of dist/), so it runs nothing from any other host. It reads the push
// configuration from its own address, shows background messages, passes the
// SDK's token refreshes on to every window of the app and brings the member
// to a notification's target when it is clicked.

import { initializeApp } from "firebase/app";
import { getMessaging, onBackgroundMessage } from "firebase/messaging/sw";
import {
  isPushConfigured,
  notificationTargetPath,
  openClickTarget,
  readPushConfigQuery,
  type ClickWindow,
} from "./pushRules";

// The little of the worker scope this script uses (the page's DOM types
// have no worker globals).
interface WorkerEvent extends Event {
  waitUntil(promise: Promise<unknown>): void;
}
interface WorkerMessageEvent extends WorkerEvent {
  data: unknown;
}
interface WorkerNotificationEvent extends WorkerEvent {
  notification: Notification;
}
interface WorkerClients {
  matchAll(options: {
    type: "window";
    includeUncontrolled: boolean;
  }): Promise<(ClickWindow & { postMessage(message: unknown): void })[]>;
  openWindow?: (url: string) => Promise<unknown>;
}
interface WorkerScope {
  location: Location;
  clients: WorkerClients;
  registration: ServiceWorkerRegistration;
  addEventListener(type: "message", listener: (event: WorkerMessageEvent) => void): void;
  addEventListener(
    type: "notificationclick",
    listener: (event: WorkerNotificationEvent) => void,
  ): void;
}

const scope = self as unknown as WorkerScope;

const windows = () => scope.clients.matchAll({ type: "window", includeUncontrolled: true });

const config = readPushConfigQuery(scope.location.search);
if (isPushConfigured(config)) {
  const messaging = getMessaging(initializeApp(config));
  // The SDK keeps the worker alive until the promise answered here settles.
  onBackgroundMessage(messaging, (message) =>
    scope.registration.showNotification(message.notification?.title || "New notification", {
      body: message.notification?.body || "",
      icon: "/icon.png",
      badge: "/badge.png",
      data: message.data,
    }),
  );
}

scope.addEventListener("message", (event) => {
  const data = event.data;
  if (typeof data !== "object" || data === null || !("type" in data)) return;
  if (data.type !== "TOKEN_REFRESH") return;
  event.waitUntil(
    windows().then((all) => {
      for (const client of all) client.postMessage({ type: "FCM_TOKEN_REFRESH" });
    }),
  );
});

scope.addEventListener("notificationclick", (event) => {
  event.notification.close();
  const path = notificationTargetPath(event.notification.data, scope.location.origin);
  const openWindow = scope.clients.openWindow
    ? (url: string) => scope.clients.openWindow!(url)
    : null;
  event.waitUntil(windows().then((all) => openClickTarget(all, path, openWindow)));
});
