/**
 * Keeps `inside` telling whether the focus is on `list`. A focused node that a render moves or removes
 * blurs with nowhere to go (the page's body takes the focus); the mark stays up until the task has run,
 * so that render's effects can still see where the focus was and hand it back.
 */
export function watchFocus(list: HTMLElement, inside: { current: boolean }): () => void {
  const onIn = () => {
    inside.current = true;
  };
  const onOut = (event: FocusEvent) => {
    const to = event.relatedTarget;
    if (to instanceof Node && list.contains(to)) return;
    if (to !== null) {
      inside.current = false;
      return;
    }
    queueMicrotask(() => {
      inside.current = list.contains(document.activeElement);
    });
  };
  list.addEventListener('focusin', onIn);
  list.addEventListener('focusout', onOut);
  return () => {
    list.removeEventListener('focusin', onIn);
    list.removeEventListener('focusout', onOut);
  };
}
