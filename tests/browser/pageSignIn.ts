// Signs a test page in through the app backend and hands the engine token
// to the page's engine client.

import { EngineClient } from "../../web/core/engineClient";

export async function signInPage(app: string, email: string): Promise<void> {
  const res = await fetch(`${app}/api/auth/login`, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({ email, password: "ovela-demo" }),
  });
  const body = await res.json();
  EngineClient.configure(
    {
      token: body.membership.ovela_token,
      refreshToken: body.membership.ovela_refresh_token,
      space: body.org.space_id,
    },
    {},
  );
}
