/**
 * A modal dialog on a dimmed, blurred backdrop. A click on the backdrop or Escape closes it, and Escape goes
 * no further. The focus moves in on opening, stays inside while open, and goes back where it was on closing.
 */
import { useLayoutEffect, useRef, type KeyboardEvent, type ReactNode, type RefObject } from 'react';
import { takeEscape } from './dismiss';

const FOCUSABLE =
  'button:not([disabled]), [href], input:not([disabled]), select, textarea, [tabindex]:not([tabindex="-1"])';

export function Modal({
  labelledBy,
  onClose,
  initialFocus,
  className = 'dialog',
  backdropClassName = 'backdrop',
  children,
}: {
  /** The id of the element holding the dialog's title. */
  labelledBy: string;
  onClose: () => void;
  initialFocus?: RefObject<HTMLElement | null>;
  className?: string;
  backdropClassName?: string;
  children: ReactNode;
}) {
  const panel = useRef<HTMLDivElement>(null);
  const pressedBackdrop = useRef(false);

  // Once per opening: the focus goes in, and back out on closing.
  useLayoutEffect(() => {
    const before = document.activeElement as HTMLElement | null;
    (initialFocus?.current ?? panel.current)?.focus();
    return () => {
      if (before && before.isConnected) before.focus();
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps -- once per opening, as said above
  }, []);

  const keepFocusInside = (event: KeyboardEvent) => {
    if (event.key !== 'Tab' || !panel.current) return;
    const inside = Array.from(panel.current.querySelectorAll<HTMLElement>(FOCUSABLE));
    const first = inside[0];
    const last = inside[inside.length - 1];
    if (!first || !last) return;
    if (event.shiftKey && (document.activeElement === first || document.activeElement === panel.current)) {
      event.preventDefault();
      last.focus();
    } else if (!event.shiftKey && document.activeElement === last) {
      event.preventDefault();
      first.focus();
    }
  };

  return (
    <div
      className={backdropClassName}
      // Only a press that starts and ends on the backdrop closes: a drag out of the dialog does not.
      onMouseDown={(event) => {
        pressedBackdrop.current = event.target === event.currentTarget;
      }}
      onClick={(event) => {
        if (pressedBackdrop.current && event.target === event.currentTarget) onClose();
        pressedBackdrop.current = false;
      }}
    >
      <div
        ref={panel}
        className={className}
        role="dialog"
        aria-modal="true"
        aria-labelledby={labelledBy}
        tabIndex={-1}
        onKeyDown={(event) => {
          takeEscape(event, onClose);
          keepFocusInside(event);
        }}
      >
        {children}
      </div>
    </div>
  );
}
