// A page script for the probe build (OVELA_PROBE_SCRIPT): signs the demo
// member in from the real sign-in screen and reports each stage through the
// page probe. Used by the host sign-in test and the memory benchmark.

/**
 * The helpers a hand-written probe script starts with: `post` (a probe event
 * on the program's output), `until` (polls a test until it answers, else
 * fails after `limitMs`) and `fill` (sets an input as typing would, through
 * the input's own value setter, so the screen's state follows).
 */
export const probeHelpers = (limitMs: number) => `
  const post = (m) => window.webkit.messageHandlers.ovelaProbe.postMessage(JSON.stringify(m));
  const until = (test, what) => new Promise((done, fail) => {
    const began = Date.now();
    const tick = () => {
      const found = test();
      if (found) return done(found);
      if (Date.now() - began > ${limitMs}) return fail(new Error("no " + what));
      setTimeout(tick, 50);
    };
    tick();
  });
  const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set;
  const fill = (input, value) => {
    setValue.call(input, value);
    input.dispatchEvent(new Event("input", { bubbles: true }));
  };`;

/**
 * Probe lines that sign `email` in on the sign-in screen (with the helpers
 * of probeHelpers) and wait for the dashboard.
 */
export const probeSignIn = (email: string) => `
      const email = await until(() => document.querySelector('input[name="email"]'), "sign-in form");
      fill(email, ${JSON.stringify(email)});
      fill(document.querySelector('input[name="password"]'), "ovela-demo");
      [...document.querySelectorAll("button")].find((b) => b.textContent === "Sign in").click();
      await until(() => location.pathname.startsWith("/dashboard"), "dashboard");`;

// It fills and submits the e-mail form as typing would (through the input's
// own value setter, so the screen's state follows), then reports where it
// lands; with `signIn` false it stops once the form is there.
export const signInProbe = (signIn: boolean): string => `(() => {
${probeHelpers(20000)}
  // The push module's warnings, from before the sign-in on.
  const pushWarnings = [];
  const warn = console.warn.bind(console);
  console.warn = (...values) => {
    if (String(values[0]).startsWith("[firebase]")) pushWarnings.push(String(values[0]));
    warn(...values);
  };
  (async () => {
    try {
      const email = await until(() => document.querySelector('input[name="email"]'), "sign-in form");
      await document.fonts.ready;
      await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
      post({ event: "login-ready", path: location.pathname, origin: location.origin,
        zoom: getComputedStyle(document.documentElement).zoom });
      if (!${signIn}) return;
      fill(email, "alice@northwind.test");
      fill(document.querySelector('input[name="password"]'), "ovela-demo");
      [...document.querySelectorAll("button")].find((b) => b.textContent === "Sign in").click();
      await until(() => location.pathname.startsWith("/dashboard"), "dashboard");
      post({
        event: "signed-in",
        path: location.pathname,
        space: localStorage.getItem("ovela_space"),
        agent: localStorage.getItem("ovela_agent"),
        token: localStorage.getItem("ovela_token") !== null,
      });
      // The frame: the sidebar filled from the live room list. The window
      // opens at 800 x 600, a narrow layout, where the sidebar is a drawer.
      // The frame closes the drawer whenever its address changes, which it
      // may still do while it settles, so a press lost that way is made again.
      let pressed = 0;
      const sidebar = await until(() => {
        const nav = document.querySelector('nav[aria-label="Sidebar"]');
        if (nav) return nav.textContent.includes("engineering") ? nav : null;
        const opener = document.querySelector('button[aria-label="Open navigation"]');
        if (opener && Date.now() - pressed > 1000) {
          pressed = Date.now();
          opener.click();
        }
        return null;
      }, "the frame's sidebar with the space's channels");
      await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
      post({ event: "frame", text: sidebar.textContent.slice(0, 2000) });
      await until(() => pushWarnings.length > 0, "the push module's warning");
      await new Promise((done) => setTimeout(done, 500));
      post({
        event: "push",
        warnings: pushWarnings,
        workers: navigator.serviceWorker
          ? (await navigator.serviceWorker.getRegistrations()).length
          : 0,
        sdkFiles: performance
          .getEntriesByType("resource")
          .map((e) => e.name)
          .filter((name) => /push-?sdk|firebase-messaging-sw/i.test(name)),
      });
    } catch (error) {
      post({ event: "probe-failed", error: String(error), text: document.body.innerText.slice(0, 400) });
    }
  })();
})();`;
