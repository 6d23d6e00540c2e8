import { fireEvent, render, screen } from '@testing-library/react';
import { useRef, useState } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { clampToWindow, MenuList, PopupMenu, type MenuItem } from './Menu';
import { Modal } from './Modal';

function itemsLogging(log: string[], names = ['One', 'Two', 'Three']): MenuItem[] {
  return names.map((name) => ({ key: name, label: name, onSelect: () => log.push(`run ${name}`) }));
}

const highlighted = () => document.activeElement?.textContent;

describe('MenuList keyboard and pointer', () => {
  it('starts on the first item and wraps round at both ends', () => {
    render(<MenuList label="Actions" items={itemsLogging([])} onClose={() => {}} />);
    expect(screen.getByRole('menu', { name: 'Actions' })).toBeInTheDocument();
    expect(highlighted()).toBe('One');
    const steps: Array<[string, string]> = [
      ['ArrowUp', 'Three'],
      ['ArrowUp', 'Two'],
      ['ArrowDown', 'Three'],
      ['ArrowDown', 'One'],
      ['ArrowDown', 'Two'],
    ];
    for (const [key, expected] of steps) {
      fireEvent.keyDown(document.activeElement!, { key });
      expect(highlighted()).toBe(expected);
    }
  });

  it.each([['Enter'], [' ']])('"%s" closes the menu, then runs the highlighted item', (key) => {
    const log: string[] = [];
    render(<MenuList items={itemsLogging(log)} onClose={() => log.push('close')} />);
    fireEvent.keyDown(document.activeElement!, { key: 'ArrowDown' });
    fireEvent.keyDown(document.activeElement!, { key });
    expect(log).toEqual(['close', 'run Two']);
  });

  it('hover moves the highlight and a click runs that item', () => {
    const log: string[] = [];
    render(<MenuList items={itemsLogging(log)} onClose={() => log.push('close')} />);
    fireEvent.mouseEnter(screen.getByRole('menuitem', { name: 'Three' }));
    expect(highlighted()).toBe('Three');
    fireEvent.keyDown(document.activeElement!, { key: 'ArrowDown' });
    expect(highlighted()).toBe('One');
    fireEvent.click(screen.getByRole('menuitem', { name: 'Two' }));
    expect(log).toEqual(['close', 'run Two']);
  });

  describe('the highlight follows its item while the items change', () => {
    const shown = () => ({
      focused: highlighted(),
      marked: Array.from(document.querySelectorAll('.menu-item.highlighted'), (n) => n.textContent),
      tabbable: Array.from(document.querySelectorAll('[role="menuitem"][tabindex="0"]'), (n) => n.textContent),
    });

    it.each([
      ['an item arrives before it: it stays on its item', ['Zero', 'One', 'Two', 'Three'], 'Three'],
      ['an item before it leaves: it stays on its item', ['One', 'Three'], 'Three'],
      ['its item leaves from the end: the new last item', ['One', 'Two'], 'Two'],
      ['its item leaves from the middle: the item now at its place', ['One', 'Two', 'Four'], 'Four'],
    ])('%s', (_case, next, expected) => {
      const log: string[] = [];
      const view = render(<MenuList items={itemsLogging(log)} onClose={() => log.push('close')} />);
      fireEvent.keyDown(document.activeElement!, { key: 'ArrowUp' });
      expect(highlighted()).toBe('Three');
      view.rerender(<MenuList items={itemsLogging(log, next)} onClose={() => log.push('close')} />);
      expect(shown()).toEqual({ focused: expected, marked: [expected], tabbable: [expected] });
      fireEvent.keyDown(document.activeElement!, { key: 'Enter' });
      expect(log).toEqual(['close', `run ${expected}`]);
    });
  });

  it('radio items carry their checked state', () => {
    const items = ['A', 'B'].map((name) => ({ key: name, label: name, checked: name === 'B', onSelect: () => {} }));
    render(<MenuList items={items} onClose={() => {}} />);
    expect(screen.getByRole('menuitemradio', { name: 'A' })).toHaveAttribute('aria-checked', 'false');
    expect(screen.getByRole('menuitemradio', { name: /B/ })).toHaveAttribute('aria-checked', 'true');
  });
});

describe('clampToWindow', () => {
  it.each([
    ['fits', 10, 20, { x: 10, y: 20 }],
    ['past the right edge', 950, 20, { x: 800, y: 20 }],
    ['past the bottom', 10, 700, { x: 10, y: 500 }],
    ['before the origin', -5, -5, { x: 0, y: 0 }],
  ])('%s', (_case, x, y, expected) => {
    expect(clampToWindow(x, y, 200, 100, 1000, 600)).toEqual(expected);
  });
});

/** A dialog holding a button that opens a popup menu below it, as a details dialog does. */
function DialogWithMenu({ onDialogClose, onMenuClose }: { onDialogClose: () => void; onMenuClose?: () => void }) {
  const [open, setOpen] = useState(false);
  const button = useRef<HTMLButtonElement>(null);
  const close = () => {
    setOpen(false);
    onMenuClose?.();
  };
  return (
    <Modal labelledBy="t" onClose={onDialogClose}>
      <h2 id="t">Title</h2>
      <button ref={button} type="button" onClick={() => setOpen((o) => !o)}>
        More
      </button>
      {open && (
        <PopupMenu
          label="More actions"
          items={itemsLogging([])}
          place={{ below: button.current! }}
          onClose={close}
          keepOpenInside={[button]}
          closeOnViewportChange
          returnFocus={button.current}
        />
      )}
    </Modal>
  );
}

describe('PopupMenu', () => {
  afterEach(() => vi.restoreAllMocks());

  it('Escape closes only the menu, gives the focus back, and a second Escape closes the dialog', () => {
    const dialogClose = vi.fn();
    const documentKeys: string[] = [];
    const listen = (event: KeyboardEvent) => documentKeys.push(event.key);
    document.addEventListener('keydown', listen);
    render(<DialogWithMenu onDialogClose={dialogClose} />);
    fireEvent.click(screen.getByRole('button', { name: 'More' }));
    fireEvent.keyDown(screen.getByRole('menuitem', { name: 'One' }), { key: 'Escape' });
    expect(screen.queryByRole('menu')).toBeNull();
    expect(dialogClose).not.toHaveBeenCalled();
    expect(document.activeElement).toBe(screen.getByRole('button', { name: 'More' }));
    fireEvent.keyDown(document.activeElement!, { key: 'Escape' });
    expect(dialogClose).toHaveBeenCalledTimes(1);
    expect(documentKeys).toEqual([]);
    document.removeEventListener('keydown', listen);
  });

  it('opens a gap below its button, aligned with its left edge', () => {
    render(<DialogWithMenu onDialogClose={() => {}} />);
    const button = screen.getByRole('button', { name: 'More' });
    vi.spyOn(button, 'getBoundingClientRect').mockReturnValue(
      DOMRect.fromRect({ x: 40, y: 100, width: 80, height: 30 }),
    );
    fireEvent.click(button);
    const menu = screen.getByRole('menu').parentElement!;
    expect(menu.style.left).toBe('40px');
    expect(menu.style.top).toBe('136px');
  });

  it.each([
    ['a press outside', () => fireEvent.mouseDown(screen.getByRole('heading')), true],
    ['a press on its own button', () => fireEvent.mouseDown(screen.getByRole('button', { name: 'More' })), false],
    ['a press inside', () => fireEvent.mouseDown(screen.getByRole('menuitem', { name: 'Two' })), false],
    ['a window resize', () => fireEvent(window, new Event('resize')), true],
    ['a scroll of an inner area', () => fireEvent.scroll(screen.getByRole('dialog')), true],
  ])('%s closes it: %s', (_case, act, closes) => {
    const menuClose = vi.fn();
    render(<DialogWithMenu onDialogClose={() => {}} onMenuClose={menuClose} />);
    fireEvent.click(screen.getByRole('button', { name: 'More' }));
    act();
    expect(menuClose).toHaveBeenCalledTimes(closes ? 1 : 0);
  });
});
