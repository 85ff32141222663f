// Injected by the host at document start in the top frame of every window,
// as a function that the host calls with this run's secret.
// The only way the page reaches native code: a call is one JSON text
// {"secret", "cmd", "args"} sent to the script message handler "ovelaShell",
// and its answer is JSON text {"ok"} or {"error", "kind"}, turned here into a
// settled promise. The secret stays in this closure: sub-frames see the same
// message handler, and the host refuses every call without it. Event
// callbacks stay on the page side, by id; native code runs
// window.__ovelaShellEvents.deliver(id, {event, id, payload}) to reach them.
(secret) => {
  "use strict";
  const channel = window.webkit?.messageHandlers?.ovelaShell;
  if (!channel || Object.prototype.hasOwnProperty.call(window, "__ovelaShell")) return;
  // Taken now, before any page script can replace them and see the secret.
  const post = channel.postMessage.bind(channel);
  const stringify = JSON.stringify;
  const parse = JSON.parse;
  const callbacks = new Map();
  let nextCallback = 1;
  const failure = (message, kind) => Object.assign(new Error(message), { kind });
  const invoke = (cmd, args) => {
    let message;
    try {
      message = stringify({ secret, cmd: String(cmd), args: args ?? {} });
    } catch (e) {
      return Promise.reject(
        failure("invalid call: the arguments cannot be sent: " + e.message, "invalid"),
      );
    }
    return post(message).then((text) => {
      const answer = parse(text);
      if (Object.prototype.hasOwnProperty.call(answer, "error")) {
        throw failure(answer.error, answer.kind);
      }
      return answer.ok;
    });
  };
  const define = (name, value) =>
    Object.defineProperty(window, name, {
      value: Object.freeze(value),
      writable: false,
      enumerable: false,
      configurable: false,
    });
  define("__ovelaShell", {
    invoke,
    callback(fn) {
      const id = nextCallback++;
      callbacks.set(id, fn);
      return id;
    },
    dropCallback(id) {
      callbacks.delete(id);
    },
  });
  define("__ovelaShellEvents", {
    deliver(id, event) {
      const fn = callbacks.get(id);
      if (fn) queueMicrotask(() => fn(event));
    },
  });
}
