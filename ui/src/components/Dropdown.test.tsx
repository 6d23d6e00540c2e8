import { fireEvent, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, describe, expect, it } from 'vitest';
import { Dropdown } from './Dropdown';
import { MenuList } from './Menu';

const documentKeys: string[] = [];
const listen = (event: KeyboardEvent) => documentKeys.push(event.key);

function Fixture() {
  return (
    <div>
      <p>Outside</p>
      <Dropdown buttonContent="Filters" panelLabel="Filter panel">
        {(close) => (
          <>
            <input aria-label="Search tags" autoFocus />
            <button type="button" onClick={close}>
              Done
            </button>
          </>
        )}
      </Dropdown>
    </div>
  );
}

afterEach(() => {
  document.removeEventListener('keydown', listen);
  documentKeys.length = 0;
});

describe('Dropdown', () => {
  it('the button toggles the panel and reports its state', () => {
    render(<Fixture />);
    const button = screen.getByRole('button', { name: 'Filters' });
    expect(button).toHaveAttribute('aria-expanded', 'false');
    fireEvent.click(button);
    expect(button).toHaveAttribute('aria-expanded', 'true');
    expect(screen.getByRole('dialog', { name: 'Filter panel' })).toBeInTheDocument();
    expect(document.activeElement).toBe(screen.getByRole('textbox', { name: 'Search tags' }));
    fireEvent.click(button);
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('a press outside closes it; a press inside does not', () => {
    render(<Fixture />);
    fireEvent.click(screen.getByRole('button', { name: 'Filters' }));
    fireEvent.mouseDown(screen.getByRole('textbox'));
    expect(screen.getByRole('dialog')).toBeInTheDocument();
    fireEvent.mouseDown(screen.getByText('Outside'));
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('Escape from inside the panel closes it, returns the focus, and goes no further', () => {
    document.addEventListener('keydown', listen);
    render(<Fixture />);
    fireEvent.click(screen.getByRole('button', { name: 'Filters' }));
    fireEvent.keyDown(screen.getByRole('textbox'), { key: 'Escape' });
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(document.activeElement).toBe(screen.getByRole('button', { name: 'Filters' }));
    expect(documentKeys).toEqual([]);
    // Closed, it leaves Escape to the page; other keys always pass.
    fireEvent.keyDown(document.activeElement!, { key: 'Escape' });
    fireEvent.keyDown(document.activeElement!, { key: 'F11' });
    expect(documentKeys).toEqual(['Escape', 'F11']);
  });

  it('an owner can hold the open state, and a menu inside closes it on choice', () => {
    function Owned() {
      const [open, setOpen] = useState(false);
      const [picked, setPicked] = useState('none');
      return (
        <>
          <span>picked {picked}</span>
          <Dropdown buttonContent="Sort" popup="menu" open={open} onOpenChange={setOpen}>
            {(close) => (
              <MenuList
                label="Sort by"
                items={['Name', 'Playtime'].map((name) => ({
                  key: name,
                  label: name,
                  onSelect: () => setPicked(name),
                }))}
                onClose={close}
              />
            )}
          </Dropdown>
        </>
      );
    }
    render(<Owned />);
    fireEvent.click(screen.getByRole('button', { name: 'Sort' }));
    expect(screen.getByRole('button', { name: 'Sort' })).toHaveAttribute('aria-haspopup', 'menu');
    fireEvent.click(screen.getByRole('menuitem', { name: 'Playtime' }));
    expect(screen.queryByRole('menu')).toBeNull();
    expect(screen.getByText('picked Playtime')).toBeInTheDocument();
  });
});
