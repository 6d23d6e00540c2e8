import { act, render } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { useWindowedEntries } from './useWindowedEntries';

const ROW = 50;
const VIEW = 300;

/**
 * A scrolling box of VIEW pixels that scrolls as a laid-out one would (jsdom lays nothing out): the windowed
 * list reads its size, its scroll offset and its scroll events, which come after the scroll, as a browser's do.
 */
function scrollBox(node: HTMLDivElement | null) {
  if (!node || 'scrolled' in node.dataset) return;
  node.dataset.scrolled = '';
  let top = 0;
  Object.defineProperty(node, 'scrollTop', {
    get: () => top,
    set: (value: number) => {
      if (value === top) return;
      top = value;
      queueMicrotask(() => node.dispatchEvent(new Event('scroll')));
    },
  });
  node.getBoundingClientRect = () => new DOMRect(0, 0, 600, VIEW);
  Object.defineProperty(node, 'clientHeight', { get: () => VIEW });
  Object.defineProperty(node, 'scrollHeight', { get: () => 100 * ROW });
  node.scrollTo = ((options: ScrollToOptions) => {
    node.scrollTop = options.top ?? top;
  }) as typeof node.scrollTo;
}

/** Entries named by their keys, `columns` to a row, in rows keyed by their place as the Library's covers are. */
function Grid({ names, columns, order }: { names: readonly string[]; columns: number; order?: string }) {
  const windowed = useWindowedEntries({
    items: names,
    keyOf: (name) => name,
    order,
    columnsFor: () => columns,
    rowHeight: () => ROW,
  });
  return (
    <div ref={scrollBox} style={{ overflowY: 'auto' }} data-testid="box">
      <div role="list" {...windowed.listProps}>
        {windowed.rows.map((row) => (
          <div key={row.index} data-index={row.index}>
            {row.entries.map(({ item, index }) => (
              <button
                key={item}
                type="button"
                data-entry-key={item}
                tabIndex={windowed.isTabbable(index) ? 0 : -1}
                {...windowed.itemProps(index)}
              >
                {item}
              </button>
            ))}
          </div>
        ))}
      </div>
    </div>
  );
}

const named = (count: number, prefix = 'g') => Array.from({ length: count }, (_, i) => `${prefix}${i}`);
const entry = (name: string) => document.querySelector<HTMLElement>(`[data-entry-key="${name}"]`);
const tabbable = () => Array.from(document.querySelectorAll('[data-entry-key][tabindex="0"]'), (n) => n.textContent);

describe('a windowed list keeps the user on the same entry while its list changes', () => {
  it.each([
    ['entries arrive before it, moving it to another row', ['new1', 'new2', ...named(12)], 'g7'],
    ['the list is sorted anew', named(12).reverse(), 'g7'],
  ])('keeps the focus on the entry when %s', (_case, next, focused) => {
    const view = render(<Grid names={named(12)} columns={3} />);
    act(() => entry(focused)!.focus());
    view.rerender(<Grid names={next} columns={3} />);
    expect(document.activeElement?.textContent).toBe(focused);
    expect(tabbable()).toEqual([focused]);
  });

  it.each([
    ['from the middle: the entry that took its place', 'g4', named(12).filter((n) => n !== 'g4'), 'g5'],
    ['from the end: the new last entry', 'g11', named(12).filter((n) => n !== 'g11'), 'g10'],
    [
      'with others before it: the entry now at its place',
      'g4',
      named(12).filter((n) => !['g1', 'g2', 'g4'].includes(n)),
      'g7',
    ],
  ])('an entry that leaves with the focus hands it on %s', (_case, focused, next, expected) => {
    const view = render(<Grid names={named(12)} columns={3} />);
    act(() => entry(focused)!.focus());
    view.rerender(<Grid names={next} columns={3} />);
    expect(document.activeElement?.textContent).toBe(expected);
    expect(tabbable()).toEqual([expected]);
  });

  it('a list change leaves the focus alone when it was elsewhere', () => {
    const view = render(
      <>
        <button type="button">outside</button>
        <Grid names={named(12)} columns={3} />
      </>,
    );
    act(() => entry('g4')!.focus());
    act(() => view.getByRole('button', { name: 'outside' }).focus());
    view.rerender(
      <>
        <button type="button">outside</button>
        <Grid names={named(12).filter((n) => n !== 'g4')} columns={3} />
      </>,
    );
    expect(document.activeElement?.textContent).toBe('outside');
  });

  describe('the view stays on its entries', () => {
    // 100 rows of one entry each; scrolled to 1,000 px, the view shows rows 20 to 25.
    const scrolled = async () => {
      const view = render(<Grid names={named(100)} columns={1} />);
      const box = view.getByTestId('box');
      await act(async () => {
        box.scrollTop = 1000;
      });
      expect(entry('g20')).not.toBeNull();
      return { view, box };
    };

    it.each([
      ['entries arrive above the view: its top entry stays put', ['a', 'b', 'c', ...named(100)], 1150],
      ['entries above the view leave', named(100).slice(4), 800],
      ['the top entry leaves: the next one in the view stays put', named(100).filter((n) => n !== 'g20'), 950],
      ['an entry arrives inside the view: the top one stays put', [...named(23), 'x', ...named(100).slice(23)], 1000],
      ['entries arrive after the view: nothing moves', [...named(100), 'y', 'z'], 1000],
      ['every shown entry leaves: the view stays at its offset', [...named(20), ...named(80, 'h')], 1000],
    ])('%s', async (_case, next, scrollTop) => {
      const { view, box } = await scrolled();
      await act(async () => view.rerender(<Grid names={next} columns={1} />));
      expect(box.scrollTop).toBe(scrollTop);
    });

    it.each([
      ['a sort', named(100).reverse(), 'g99'],
      ['a filter that keeps the entries in the view', named(100).filter((n) => n !== 'g0'), 'g1'],
      ['a search that leaves them out', named(100).slice(60), 'g60'],
    ])(
      'a new order from %s shows the list from its top, its first entry in the tab order',
      async (_case, next, first) => {
        const view = render(<Grid names={named(100)} columns={1} order="by name" />);
        const box = view.getByTestId('box');
        await act(async () => {
          box.scrollTop = 1000;
        });
        // The user was on an entry in the view, then went to the controls.
        act(() => entry('g22')!.focus());
        await act(async () => entry('g22')!.blur());
        await act(async () => view.rerender(<Grid names={next} columns={1} order="the user's new choice" />));
        expect(box.scrollTop).toBe(0);
        expect(tabbable()).toEqual([first]);
        // Data that arrives under that order keeps the place again.
        await act(async () => {
          box.scrollTop = 500;
        });
        await act(async () =>
          view.rerender(<Grid names={['new', ...next]} columns={1} order="the user's new choice" />),
        );
        expect(box.scrollTop).toBe(550);
      },
    );

    it('the focused entry in the view stays put rather than the top one', async () => {
      const { view, box } = await scrolled();
      act(() => entry('g23')!.focus());
      await act(async () => view.rerender(<Grid names={[...named(22), 'x', ...named(100).slice(22)]} columns={1} />));
      expect(box.scrollTop).toBe(1050);
      expect(document.activeElement?.textContent).toBe('g23');
    });
  });
});
