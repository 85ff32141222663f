// The app-backend origin: "/api/...", one module per area, and the release
// feed of the public site, whose default origin is this one.

import type { Router } from "../http";
import type { Service } from "../service";
import { registerAccount } from "./account";
import { registerAppAuth } from "./auth";
import { registerBotTokens } from "./botTokens";
import { registerDownloads } from "./downloads";
import { registerHooks } from "./hooks";
import { registerManaged } from "./managed";
import { registerManagedConnections } from "./managedConnections";
import { registerManagedSetup } from "./managedSetup";
import { registerMandatePolicy } from "./mandatePolicy";
import { registerMarketplace } from "./marketplace";
import { registerMcp } from "./mcp";
import { registerOrgs } from "./orgs";
import { registerPeople } from "./people";
import { registerUsage } from "./usage";
import { registerWaAccounts } from "./waAccounts";

export function registerApp(router: Router, svc: Service): void {
  registerAppAuth(router, svc);
  registerAccount(router, svc);
  registerOrgs(router, svc);
  registerPeople(router, svc);
  registerBotTokens(router, svc);
  registerDownloads(router, svc);
  registerHooks(router, svc);
  registerManaged(router, svc);
  registerManagedConnections(router, svc);
  registerManagedSetup(router, svc);
  registerMandatePolicy(router, svc);
  registerMarketplace(router, svc);
  registerUsage(router, svc);
  registerMcp(router, svc);
  registerWaAccounts(router, svc);
}
