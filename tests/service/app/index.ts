// The app-backend origin: "/api/...", one module per area.

import type { Router } from "../http";
import type { Service } from "../service";
import { registerAccount } from "./account";
import { registerAppAuth } from "./auth";
import { registerOrgs } from "./orgs";

export function registerApp(router: Router, svc: Service): void {
  registerAppAuth(router, svc);
  registerAccount(router, svc);
  registerOrgs(router, svc);
}
