/** The Lounge's popup menu: centred over a dimmed backdrop with hints, or at the pointer without them. */
import { useLayoutEffect, useRef, useState, type ReactNode } from 'react';
import { useActionHandler } from '../../input/actions';
import { playSound } from '../../sound/playback';
import { loungeText } from '../../texts/lounge';
import { HintBar } from './HintBar';

export interface MenuItem {
  key: string;
  label: string;
  icon?: ReactNode;
  run: () => void;
}

export type MenuForm = { kind: 'centred' } | { kind: 'pointer'; x: number; y: number };

const EDGE_PX = 8;

/** The menu's top-left corner at the pointer, kept at least 8 px inside the window. */
export function placeMenu(x: number, y: number, width: number, height: number, winW: number, winH: number) {
  return {
    left: Math.max(EDGE_PX, Math.min(x, winW - width - EDGE_PX)),
    top: Math.max(EDGE_PX, Math.min(y, winH - height - EDGE_PX)),
  };
}

export function PopupMenu({
  items,
  form,
  onClose,
}: {
  items: readonly MenuItem[];
  form: MenuForm;
  onClose: () => void;
}) {
  const [focus, setFocus] = useState(0);
  const box = useRef<HTMLDivElement>(null);
  const [place, setPlace] = useState<{ left: number; top: number } | null>(null);

  useLayoutEffect(() => {
    if (form.kind !== 'pointer' || !box.current) return;
    const rect = box.current.getBoundingClientRect();
    setPlace(placeMenu(form.x, form.y, rect.width, rect.height, window.innerWidth, window.innerHeight));
  }, [form]);

  useActionHandler((action) => {
    if (action === 'up' || action === 'down') {
      const next = Math.max(0, Math.min(items.length - 1, focus + (action === 'up' ? -1 : 1)));
      if (next !== focus) {
        setFocus(next);
        playSound('move');
      }
    } else if (action === 'confirm') {
      playSound('confirm');
      items[focus]?.run();
    } else if (action === 'back' || action === 'menu') {
      playSound('back');
      onClose();
    }
  });

  const pointer = form.kind === 'pointer';
  const style = pointer ? (place ?? { left: form.x, top: form.y }) : undefined;
  return (
    <div
      className={pointer ? 'lounge-backdrop clear' : 'lounge-backdrop dim'}
      onClick={onClose}
      onContextMenu={(e) => {
        e.preventDefault();
        e.stopPropagation();
        onClose();
      }}
    >
      <div
        ref={box}
        className={pointer ? 'lounge-menu at-pointer' : 'lounge-menu'}
        style={style}
        role="menu"
        aria-label={loungeText.menu}
        onClick={(e) => e.stopPropagation()}
        onContextMenu={(e) => e.stopPropagation()}
      >
        {items.map((item, i) => (
          <button
            key={item.key}
            type="button"
            role="menuitem"
            className={i === focus ? 'lounge-menu-item focused' : 'lounge-menu-item'}
            onMouseEnter={() => setFocus(i)}
            onClick={() => item.run()}
          >
            {item.icon}
            {item.label}
          </button>
        ))}
      </div>
      {!pointer && (
        <HintBar
          hints={[
            { button: 'confirm', label: loungeText.select, keyName: 'Enter' },
            { button: 'back', label: loungeText.close, keyName: 'Esc' },
          ]}
        />
      )}
    </div>
  );
}
