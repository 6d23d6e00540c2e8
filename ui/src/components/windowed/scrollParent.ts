/** The nearest ancestor that scrolls vertically: the box a windowed list measures its window against. */
export function scrollParent(node: HTMLElement | null): HTMLElement {
  for (let at = node?.parentElement ?? null; at; at = at.parentElement) {
    const { overflowY } = getComputedStyle(at);
    if (overflowY === 'auto' || overflowY === 'scroll') return at;
  }
  return document.documentElement;
}
