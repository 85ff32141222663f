// The engine origin: "/v1/spaces/<space>/...", one module per area.

import type { Router } from "../http";
import type { Service } from "../service";
import { registerAgents } from "./agents";
import { registerDocContent } from "./docContent";
import { registerDocuments } from "./documents";
import { registerEngineAuth } from "./auth";
import { registerLogs } from "./logs";
import { registerMessages } from "./messages";
import { registerRooms } from "./rooms";
import { registerSearch } from "./search";
import { registerSkills } from "./skills";
import { registerSteps } from "./steps";
import { registerStream } from "./stream";
import { registerThreads } from "./threads";
import { registerUploads } from "./uploads";
import { registerWorks } from "./works";

export function registerEngine(router: Router, svc: Service): void {
  registerEngineAuth(router, svc);
  registerRooms(router, svc);
  registerMessages(router, svc);
  registerThreads(router, svc);
  registerAgents(router, svc);
  registerSearch(router, svc);
  registerSkills(router, svc);
  registerUploads(router, svc);
  registerWorks(router, svc);
  registerSteps(router, svc);
  registerDocuments(router, svc);
  registerDocContent(router, svc);
  registerStream(router, svc);
  registerLogs(router, svc);
}
