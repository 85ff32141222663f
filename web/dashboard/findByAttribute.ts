/**
 * The first element under `root` whose attribute `name` equals `value`
 * exactly; compared in code, so no value can change what the query selects.
 */
export function findByAttribute<E extends Element = HTMLElement>(
  root: ParentNode | null | undefined,
  name: string,
  value: string,
): E | null {
  if (!root) return null;
  for (const element of root.querySelectorAll<E>(`[${name}]`)) {
    if (element.getAttribute(name) === value) return element;
  }
  return null;
}
