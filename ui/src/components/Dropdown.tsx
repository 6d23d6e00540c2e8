/**
 * A button that toggles a panel below it. A mouse press outside closes the panel; Escape closes it and
 * hands the focus back to the button.
 */
import { useRef, useState, type ReactNode } from 'react';
import { takeEscape, useOutsidePress } from './dismiss';

export function Dropdown({
  buttonContent,
  buttonLabel,
  buttonClassName = 'dropdown-button',
  popup = 'dialog',
  panelLabel,
  panelClassName = 'dropdown-panel',
  className = 'dropdown',
  open: openProp,
  onOpenChange,
  children,
}: {
  buttonContent: ReactNode;
  /** The button's accessible name, when its content does not say it. */
  buttonLabel?: string;
  buttonClassName?: string;
  popup?: 'dialog' | 'menu' | 'listbox';
  panelLabel?: string;
  panelClassName?: string;
  className?: string;
  /** Given together with `onOpenChange` when the owner holds the open state. */
  open?: boolean;
  onOpenChange?: (open: boolean) => void;
  children: ReactNode | ((close: () => void) => ReactNode);
}) {
  const [ownOpen, setOwnOpen] = useState(false);
  const open = openProp ?? ownOpen;
  const setOpen = (next: boolean) => {
    if (openProp === undefined) setOwnOpen(next);
    onOpenChange?.(next);
  };
  const box = useRef<HTMLDivElement>(null);
  const button = useRef<HTMLButtonElement>(null);
  const close = () => setOpen(false);
  useOutsidePress(open, [box], close);

  return (
    <div
      className={className}
      ref={box}
      onKeyDown={(event) => {
        if (!open) return;
        takeEscape(event, () => {
          close();
          button.current?.focus();
        });
      }}
    >
      <button
        ref={button}
        type="button"
        className={buttonClassName}
        aria-label={buttonLabel}
        aria-haspopup={popup}
        aria-expanded={open}
        onClick={() => setOpen(!open)}
      >
        {buttonContent}
      </button>
      {open && (
        // The panel takes the focus of presses on its plain parts, so Escape still reaches this box.
        <div
          className={panelClassName}
          role={popup === 'dialog' ? 'dialog' : undefined}
          aria-label={popup === 'dialog' ? panelLabel : undefined}
          tabIndex={-1}
        >
          {typeof children === 'function' ? children(close) : children}
        </div>
      )}
    </div>
  );
}
