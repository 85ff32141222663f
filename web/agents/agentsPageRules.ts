// Pure rules of the agents page.

/** The username as typed: lower case, only a to z, 0 to 9 and "-". */
export function filterUsername(typed: string): string {
  return typed.toLowerCase().replace(/[^a-z0-9-]/g, "");
}

export const NEW_AGENT_MENU_WIDTH = 256;

/** Whether the "New agent" menu opens from the button's left edge (else its right). */
export function menuOpensLeft(buttonRight: number, zoom: number): boolean {
  return buttonRight < (NEW_AGENT_MENU_WIDTH + 16) * zoom;
}
