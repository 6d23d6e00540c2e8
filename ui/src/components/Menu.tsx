/**
 * Menus: the item list with its keyboard rules, and a floating menu placed at the pointer or below a
 * button. The highlight follows the focus, so screen readers announce the highlighted item.
 */
import { useLayoutEffect, useRef, useState, type KeyboardEvent, type ReactNode, type RefObject } from 'react';
import { takeEscape, useOutsidePress, useViewportChange } from './dismiss';

export interface MenuItem {
  key: string;
  label: ReactNode;
  icon?: ReactNode;
  /** Present for a radio item: whether it is the chosen one. */
  checked?: boolean;
  onSelect: () => void;
}

/**
 * The items of a menu. Arrow Down and Arrow Up move the highlight with wrap-round, the pointer's hover moves
 * it too; Enter, Space or a click closes the menu first and then runs the item.
 */
export function MenuList({
  label,
  items,
  onClose,
  initialIndex = 0,
  className = 'menu-list',
}: {
  label?: string;
  items: readonly MenuItem[];
  onClose: () => void;
  initialIndex?: number;
  className?: string;
}) {
  // The highlight is held by its item's key, so items that come or go while the menu is open (an action
  // that stops applying) leave it on its item. When its item leaves, the one now at its place, or the last,
  // takes it.
  const [held, setHeld] = useState(() => {
    const index = Math.min(Math.max(initialIndex, 0), items.length - 1);
    return { key: items[index]?.key, index };
  });
  const found = items.findIndex((item) => item.key === held.key);
  const highlight = found >= 0 ? found : Math.min(held.index, items.length - 1);
  const highlightKey = items[highlight]?.key;
  const setHighlight = (index: number) => setHeld({ key: items[index]?.key, index });
  const nodes = useRef<Array<HTMLDivElement | null>>([]);

  useLayoutEffect(() => {
    nodes.current[highlight]?.focus();
    // The focus moves when the highlighted item does, not when others move around it.
    // eslint-disable-next-line react-hooks/exhaustive-deps -- see the line above
  }, [highlightKey]);

  const run = (item: MenuItem) => {
    onClose();
    item.onSelect();
  };

  const onKeyDown = (event: KeyboardEvent, index: number) => {
    const count = items.length;
    if (event.key === 'ArrowDown') {
      event.preventDefault();
      setHighlight((index + 1) % count);
    } else if (event.key === 'ArrowUp') {
      event.preventDefault();
      setHighlight((index - 1 + count) % count);
    } else if (event.key === 'Enter' || event.key === ' ') {
      event.preventDefault();
      const item = items[index];
      if (item) run(item);
    }
  };

  return (
    <div className={className} role="menu" aria-label={label}>
      {items.map((item, index) => (
        <div
          key={item.key}
          ref={(node) => {
            nodes.current[index] = node;
          }}
          role={item.checked === undefined ? 'menuitem' : 'menuitemradio'}
          aria-checked={item.checked}
          tabIndex={index === highlight ? 0 : -1}
          className={index === highlight ? 'menu-item highlighted' : 'menu-item'}
          onMouseEnter={() => setHighlight(index)}
          onClick={() => run(item)}
          onKeyDown={(event) => onKeyDown(event, index)}
        >
          {item.icon}
          <span className="menu-label">{item.label}</span>
          {item.checked === true && (
            <span className="menu-check" aria-hidden="true">
              ✓
            </span>
          )}
        </div>
      ))}
    </div>
  );
}

export type MenuPlace = { at: { x: number; y: number } } | { below: HTMLElement; gap?: number };

/** Keeps a box of the measured size inside the window. */
export function clampToWindow(
  x: number,
  y: number,
  width: number,
  height: number,
  winWidth: number,
  winHeight: number,
) {
  return {
    x: Math.max(0, Math.min(x, winWidth - width)),
    y: Math.max(0, Math.min(y, winHeight - height)),
  };
}

/**
 * A menu floating above everything, at the pointer or a gap below a button and aligned with its left
 * edge. It closes on a press outside it (and outside `keepOpenInside`, such as its own button), on Escape,
 * after an item runs, and with `closeOnViewportChange` on a window resize or any scroll. Escape hands the
 * focus back to `returnFocus` when given.
 */
export function PopupMenu({
  label,
  items,
  place,
  onClose,
  keepOpenInside = [],
  closeOnViewportChange = false,
  returnFocus,
}: {
  label: string;
  items: readonly MenuItem[];
  place: MenuPlace;
  onClose: () => void;
  keepOpenInside?: ReadonlyArray<RefObject<HTMLElement | null>>;
  closeOnViewportChange?: boolean;
  returnFocus?: HTMLElement | null;
}) {
  const box = useRef<HTMLDivElement>(null);
  const [position, setPosition] = useState(() => startingPoint(place));
  useOutsidePress(true, [box, ...keepOpenInside], onClose);
  useViewportChange(closeOnViewportChange, onClose);

  // Placed once when opened, once its size is known; a new place comes with a new menu.
  useLayoutEffect(() => {
    const node = box.current;
    if (!node) return;
    const start = startingPoint(place);
    const rect = node.getBoundingClientRect();
    setPosition(clampToWindow(start.x, start.y, rect.width, rect.height, window.innerWidth, window.innerHeight));
    // eslint-disable-next-line react-hooks/exhaustive-deps -- placed once per menu, as said above
  }, []);

  return (
    <div
      ref={box}
      className="menu popup-menu"
      style={{ left: position.x, top: position.y }}
      onKeyDown={(event) =>
        takeEscape(event, () => {
          onClose();
          returnFocus?.focus();
        })
      }
      onContextMenu={(event) => event.preventDefault()}
    >
      <MenuList label={label} items={items} onClose={onClose} />
    </div>
  );
}

function startingPoint(place: MenuPlace) {
  if ('at' in place) return place.at;
  const rect = place.below.getBoundingClientRect();
  return { x: rect.left, y: rect.bottom + (place.gap ?? 6) };
}
