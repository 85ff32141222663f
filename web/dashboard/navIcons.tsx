import type { ReactNode } from "react";
import { Icon, type IconName } from "../ui/Icon";
import type { NavIconName } from "./navRules";

/** The kit icon a navigation icon name stands for. */
export function navIconName(name: NavIconName | IconName): IconName {
  return name === "agent" ? "terminal" : name;
}

/** The glyph of a navigation entry. */
export function navIcon(name: NavIconName | IconName, size = 16): ReactNode {
  return <Icon name={navIconName(name)} size={size} />;
}

/** The icons of the page sections. */
export const NAV_ICONS = Object.freeze({
  inbox: "inbox",
  overview: "home",
  agents: "terminal",
  skills: "skill",
  space: "building",
  logs: "list",
  connections: "link",
  usage: "chart",
} satisfies Record<string, IconName>);
