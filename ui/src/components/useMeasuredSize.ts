/**
 * An element's size for what fits itself to it (a Lounge scene, the Library's list under its sticky toolbar):
 * read once as the element mounts, before the first paint, and then from a size observer, so no render
 * reads the layout.
 */
import { useLayoutEffect, useState, type RefObject } from 'react';

export type Size = { width: number; height: number };

/** The element's border-box size, following resizes; `fallback` until it is measured. A hidden element keeps its last size. */
export function useMeasuredSize(ref: RefObject<HTMLElement | null>, fallback: Size | (() => Size)): Size {
  const [size, setSize] = useState(fallback);
  useLayoutEffect(() => {
    const element = ref.current;
    if (!element) return;
    const read = () => {
      const { width, height } = element.getBoundingClientRect();
      if (width > 0 && height > 0) setSize((s) => (s.width === width && s.height === height ? s : { width, height }));
    };
    read();
    if (typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(read);
    observer.observe(element);
    return () => observer.disconnect();
  }, [ref]);
  return size;
}
