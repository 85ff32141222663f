import { Icon } from "./Icon";

// Ready-made 16 px glyphs of the room kinds.
export const taskGlyph = <Icon name="task" size={16} />;
export const channelGlyph = <Icon name="channel" size={16} />;
export const docGlyph = <Icon name="doc" size={16} />;
export const skillGlyph = <Icon name="skill" size={16} />;
export const skillSetGlyph = <Icon name="layers" size={16} />;
export const worksGlyph = <Icon name="task" size={16} />;
