// Stands in for the messaging SDK module (web/core/pushSdk.ts) in the push
// browser tests: no SDK, no outside host; each token read gives a new token.

let reads = 0;

export function createApp(): object {
  return {};
}

export function createMessaging(): object {
  return {};
}

export async function messagingToken(
  _messaging: unknown,
  options: { serviceWorkerRegistration?: ServiceWorkerRegistration },
): Promise<string> {
  if (!options.serviceWorkerRegistration) throw new Error("no worker registration");
  reads += 1;
  return `stub-push-token-${reads}`;
}

export function onMessagingMessage(): () => void {
  return () => {};
}
