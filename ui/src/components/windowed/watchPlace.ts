/**
 * Calls `moved` whenever the list's place inside its scrolling box's content may have changed: when the
 * list or anything that holds it changes size (an element above it in one of its boxes grows, shrinks,
 * comes or goes), or an element comes or goes directly in the scrolling box (a banner above the list).
 * Size changes are reported after layout, so reading the place there forces none; a scroll never calls.
 */
export function watchPlace(list: HTMLElement, scrollBox: HTMLElement, moved: () => void): () => void {
  const sizes = new ResizeObserver(moved);
  const observeAll = () => {
    sizes.disconnect();
    for (let at: HTMLElement | null = list; at && at !== scrollBox; at = at.parentElement) sizes.observe(at);
    for (const child of Array.from(scrollBox.children)) sizes.observe(child);
  };
  // Observing anew reports every observed size once more, after the next layout, which calls `moved`.
  const children = new MutationObserver(observeAll);
  observeAll();
  children.observe(scrollBox, { childList: true });
  return () => {
    sizes.disconnect();
    children.disconnect();
  };
}
