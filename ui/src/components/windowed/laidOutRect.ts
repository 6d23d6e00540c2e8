import { observeElementRect } from '@tanstack/react-virtual';

/**
 * The scrolling box's size as the windowed lists read it. A box that is not laid out (a hidden tab) counts
 * as large as the window along an empty side, so its first entries are ready when it shows rather than a
 * frame later.
 */
export const observeLaidOutRect: typeof observeElementRect = (instance, report) =>
  observeElementRect(instance, (rect) =>
    report({
      width: rect.width > 0 ? rect.width : window.innerWidth,
      height: rect.height > 0 ? rect.height : window.innerHeight,
    }),
  );
