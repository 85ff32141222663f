// Ready-made icons of the managed-agent and connection sections.

import { Icon } from "../ui/Icon";
import { BRAND_GLYPHS } from "./brandGlyphs";

/** GitHub's mark, filled in the current colour. */
export const GITHUB_MARK = (
  <svg width={19} height={19} viewBox="0 0 24 24" fill="currentColor" aria-hidden focusable="false">
    <path d={BRAND_GLYPHS.github} />
  </svg>
);
export const ROUTE_ICON = <Icon name="route" size={20} />;
export const INCOMING_ICON = <Icon name="incoming" size={20} />;
export const PHONE_ICON = <Icon name="phone" size={20} />;
export const PLUG_ICON = <Icon name="plug" size={20} />;
export const CHIP_ICON = <Icon name="chip" size={20} />;
export const KEY_ICON = <Icon name="key" size={20} />;
export const GLOBE_ICON = <Icon name="globe" size={20} />;
export const UNAVAILABLE_ICON = <Icon name="unavailable" size={16} />;
