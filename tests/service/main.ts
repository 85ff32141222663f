// Starts the local service and prints its origins as one JSON line.
//
//   tsx tests/service/main.ts [--demo] [--engine-port N] [--app-port N]
//                             [--store-port N] [--allow-origin ORIGIN]...
//
// Ports default to 0 (any free port); --demo takes the ports the default
// build points at (engine 8787, app 8788, object store 8789).

import { parseArgs } from "node:util";
import { startService } from "./service";

const DEMO_PORTS = { engine: 8787, app: 8788, store: 8789 };

const { values } = parseArgs({
  options: {
    demo: { type: "boolean", default: false },
    "engine-port": { type: "string" },
    "app-port": { type: "string" },
    "store-port": { type: "string" },
    "allow-origin": { type: "string", multiple: true, default: [] },
  },
});

function port(value: string | undefined, demo: number): number {
  if (value === undefined) return values.demo ? demo : 0;
  const n = Number(value);
  if (!Number.isInteger(n) || n < 0 || n > 65535) {
    console.error(`ovela service: not a port: ${value}`);
    process.exit(2);
  }
  return n;
}

try {
  const service = await startService({
    enginePort: port(values["engine-port"], DEMO_PORTS.engine),
    appPort: port(values["app-port"], DEMO_PORTS.app),
    storePort: port(values["store-port"], DEMO_PORTS.store),
    allowOrigins: values["allow-origin"],
    managedInEverySpace: values.demo,
  });
  process.stdout.write(JSON.stringify(service.origins) + "\n");
  const stop = () => void service.close().then(() => process.exit(0));
  process.on("SIGINT", stop);
  process.on("SIGTERM", stop);
} catch (error) {
  console.error(`ovela service: ${(error as Error).message}`);
  process.exit(1);
}
