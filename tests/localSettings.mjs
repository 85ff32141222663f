// The front end's build settings for the local demo service, as .env.example
// lists them. The test runners pass them (scripts/run and scripts/test read
// the same file): a build itself never falls back to them.

import { readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";

const EXAMPLE = fileURLToPath(new URL("../.env.example", import.meta.url));

/** @returns {Record<string, string>} */
export function localBuildSettings() {
  const settings = {};
  for (const line of readFileSync(EXAMPLE, "utf8").split("\n")) {
    const match = /^(OVELA_[A-Z_]+)=(.*)$/.exec(line.trim());
    if (match) settings[match[1]] = match[2];
  }
  return settings;
}
