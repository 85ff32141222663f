// Mention handles: the name an agent is mentioned by, the names written in a
// text, and a text with agent ids shown as handles.

export interface MentionDirectory {
  /** Agent id to mention name. */
  byId: ReadonlyMap<string, string>;
}

export const EMPTY_MENTION_DIRECTORY: MentionDirectory = { byId: new Map() };

export const mentionName = (agent: { agent_id: string; username?: string | null }): string =>
  agent.username || agent.agent_id;

// A name is word characters and "-", with single dots inside it (handles and
// ids may hold dots: "@team.bot"); a dot that ends the name ends the sentence.
const MENTION = /@([\w-]+(?:\.[\w-]+)*)/g;

/** The distinct names written after an at sign, in order of first occurrence. */
export function extractMentions(text: string): string[] {
  const names = new Set<string>();
  for (const match of text.matchAll(MENTION)) names.add(match[1]!);
  return [...names];
}

/** The text with every mention of a known agent id shown as that agent's handle. */
export function displayMentions(text: string, directory: MentionDirectory): string {
  if (directory.byId.size === 0) return text;
  return text.replace(MENTION, (whole, name: string) => {
    const handle = directory.byId.get(name);
    return handle === undefined ? whole : `@${handle}`;
  });
}

export function mentionDirectoryOf(
  agents: readonly { agent_id: string; username?: string | null }[],
): MentionDirectory {
  return { byId: new Map(agents.map((agent) => [agent.agent_id, mentionName(agent)])) };
}
