import { fireEvent, render, screen } from '@testing-library/react';
import { useRef, useState } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { Modal } from './Modal';

const documentKeys: string[] = [];
const listen = (event: KeyboardEvent) => documentKeys.push(event.key);

function Fixture({ onClose }: { onClose: () => void }) {
  const [open, setOpen] = useState(false);
  const closeButton = useRef<HTMLButtonElement>(null);
  const close = () => {
    setOpen(false);
    onClose();
  };
  return (
    <>
      <button type="button" onClick={() => setOpen(true)}>
        Open
      </button>
      {open && (
        <Modal labelledBy="title" onClose={close} initialFocus={closeButton}>
          <h2 id="title">Portal 2</h2>
          <input aria-label="Field" />
          <button ref={closeButton} type="button" aria-label="Close" onClick={close}>
            x
          </button>
        </Modal>
      )}
    </>
  );
}

function openFixture() {
  const onClose = vi.fn();
  render(<Fixture onClose={onClose} />);
  const opener = screen.getByRole('button', { name: 'Open' });
  opener.focus();
  fireEvent.click(opener);
  return { onClose, opener };
}

afterEach(() => {
  document.removeEventListener('keydown', listen);
  documentKeys.length = 0;
});

describe('Modal', () => {
  it('is labelled by its title, takes the focus on opening and gives it back on closing', () => {
    const { opener } = openFixture();
    const dialog = screen.getByRole('dialog', { name: 'Portal 2' });
    expect(dialog).toHaveAttribute('aria-modal', 'true');
    expect(document.activeElement).toBe(screen.getByRole('button', { name: 'Close' }));
    fireEvent.click(screen.getByRole('button', { name: 'Close' }));
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(document.activeElement).toBe(opener);
  });

  it('Escape closes it and no document listener sees it; F11 passes', () => {
    document.addEventListener('keydown', listen);
    const { onClose } = openFixture();
    fireEvent.keyDown(screen.getByRole('textbox'), { key: 'F11' });
    expect(onClose).not.toHaveBeenCalled();
    fireEvent.keyDown(screen.getByRole('textbox'), { key: 'Escape' });
    expect(onClose).toHaveBeenCalledTimes(1);
    expect(documentKeys).toEqual(['F11']);
  });

  it.each([
    ['a click on the backdrop closes', (backdrop: Element) => [backdrop, backdrop], 1],
    ['a click inside does not', (_b: Element) => [screen.getByRole('textbox'), screen.getByRole('textbox')], 0],
    [
      'a drag from inside onto the backdrop does not',
      (backdrop: Element) => [screen.getByRole('heading'), backdrop],
      0,
    ],
  ])('%s', (_case, targets, closes) => {
    const { onClose } = openFixture();
    const backdrop = screen.getByRole('dialog').parentElement!;
    const [down, up] = targets(backdrop) as [Element, Element];
    fireEvent.mouseDown(down);
    fireEvent.click(up);
    expect(onClose).toHaveBeenCalledTimes(closes);
  });

  it('Tab wraps round inside the dialog both ways', () => {
    openFixture();
    const field = screen.getByRole('textbox');
    const close = screen.getByRole('button', { name: 'Close' });
    fireEvent.keyDown(close, { key: 'Tab' });
    expect(document.activeElement).toBe(field);
    fireEvent.keyDown(field, { key: 'Tab', shiftKey: true });
    expect(document.activeElement).toBe(close);
  });
});
