import { act, render } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { useWindowedRow } from './useWindowedRow';

const CARD = 100;
const VIEW = 300;
const COUNT = 60;

/** A box VIEW pixels wide that scrolls sideways as a laid-out one would; its scroll events come afterwards. */
function sidewaysBox(node: HTMLDivElement | null) {
  if (!node || 'scrolled' in node.dataset) return;
  node.dataset.scrolled = '';
  let left = 0;
  Object.defineProperty(node, 'scrollLeft', {
    get: () => left,
    set: (value: number) => {
      if (value === left) return;
      left = value;
      queueMicrotask(() => node.dispatchEvent(new Event('scroll')));
    },
  });
  node.getBoundingClientRect = () => new DOMRect(0, 0, VIEW, 200);
  Object.defineProperty(node, 'clientWidth', { get: () => VIEW });
  Object.defineProperty(node, 'scrollWidth', { get: () => (COUNT + 3) * CARD });
  node.scrollTo = ((options: ScrollToOptions) => {
    node.scrollLeft = options.left ?? left;
  }) as typeof node.scrollTo;
}

function Row({ names, order }: { names: readonly string[]; order?: string }) {
  const row = useWindowedRow(names, (name) => name, CARD, 0, order);
  const attach = (node: HTMLDivElement | null) => {
    sidewaysBox(node);
    row.scroller.current = node;
  };
  return (
    <div ref={attach} data-testid="row">
      {row.cards.map(({ item }) => (
        <article key={item} data-card-key={item}>
          <button type="button">{item}</button>
        </article>
      ))}
    </div>
  );
}

const named = (count: number) => Array.from({ length: count }, (_, i) => `g${i}`);
const card = (name: string) => document.querySelector<HTMLElement>(`[data-card-key="${name}"] button`);

/** The row scrolled to 1,000 px: cards 10 to 12 in view. */
async function scrolled() {
  const view = render(<Row names={named(COUNT)} />);
  const box = view.getByTestId('row');
  await act(async () => {
    box.scrollLeft = 1000;
  });
  expect(card('g10')).not.toBeNull();
  return { view, box };
}

describe('a windowed row of cards keeps its place by key while its list changes', () => {
  it.each([
    ['cards arrive before the view: its first card stays put', ['a', 'b', 'c', ...named(COUNT)], 1300],
    ['cards before the view leave', named(COUNT).slice(5), 500],
    ['cards arrive after the view: nothing moves', [...named(COUNT), 'y'], 1000],
  ])('%s', async (_case, next, scrollLeft) => {
    const { view, box } = await scrolled();
    await act(async () => view.rerender(<Row names={next} />));
    expect(box.scrollLeft).toBe(scrollLeft);
  });

  it('the focused card stays put and keeps the focus when the list moves it far away', async () => {
    const { view, box } = await scrolled();
    act(() => card('g11')!.focus());
    const moved = [
      ...named(COUNT)
        .filter((n) => n !== 'g11')
        .slice(0, 40),
      'g11',
      ...named(COUNT).slice(41),
    ];
    await act(async () => view.rerender(<Row names={moved} />));
    expect(box.scrollLeft).toBe(40 * CARD - 100);
    expect(document.activeElement?.textContent).toBe('g11');
  });

  it.each([
    ['from the middle: the card now at its place', 'g11', named(COUNT).filter((n) => n !== 'g11'), 'g12'],
    ['from the end: the new last card', 'g59', named(COUNT).slice(0, 55), 'g54'],
  ])('a focused card that leaves hands the focus on %s', async (_case, focused, next, heir) => {
    const { view, box } = await scrolled();
    if (focused === 'g59') {
      await act(async () => {
        box.scrollLeft = (COUNT - 3) * CARD;
      });
    }
    act(() => card(focused)!.focus());
    await act(async () => view.rerender(<Row names={next} />));
    expect(document.activeElement?.textContent).toBe(heir);
  });

  it('a new order shows the row from its start; new cards under it keep the place', async () => {
    const { view, box } = await scrolled();
    await act(async () => view.rerender(<Row names={named(COUNT).reverse()} order="friends" />));
    expect(box.scrollLeft).toBe(0);
    await act(async () => {
      box.scrollLeft = 1000;
    });
    await act(async () => view.rerender(<Row names={['a', ...named(COUNT).reverse()]} order="friends" />));
    expect(box.scrollLeft).toBe(1100);
  });
});
