// Starts the local service once for a Vitest run and hands its origins to the
// tests (read them with `inject("serviceOrigins")`).

import type { TestProject } from "vitest/node";
import { startService, type ServiceOrigins } from "./service";

declare module "vitest" {
  export interface ProvidedContext {
    serviceOrigins: ServiceOrigins;
  }
}

export default async function setup(project: TestProject) {
  const service = await startService({ heartbeatMs: 0 });
  project.provide("serviceOrigins", service.origins);
  return () => service.close();
}
