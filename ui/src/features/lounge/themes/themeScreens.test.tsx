import { act, screen, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { dispatch } from '../../../input/actions';
import { removeFakeBridge } from '../../../testing/fakeBridge';
import { freshPage, renderPage } from '../../../testing/render';
import type { Pivot } from '../pivots';
import { BookshelfTheme } from './bookshelf/BookshelfTheme';
import { GridTheme } from './grid/GridTheme';
import { MediaBarTheme } from './mediabar/MediaBarTheme';
import { ShelfTheme } from './shelf/ShelfTheme';
import { entry, themeProps } from '../../../testing/loungeThemes';

afterEach(removeFakeBridge);

/** Each action in its own act, as separate key presses would arrive. */
const press = (...actions: Parameters<typeof dispatch>[0][]) => {
  for (const action of actions) act(() => dispatch(action));
};

const seven = Array.from({ length: 7 }, (_, i) => entry(i + 1, { name: `Game ${i + 1}` }));
const pivots: Pivot[] = [
  { key: 'installed', label: 'Installed', games: seven.slice(0, 3) },
  { key: 'recent', label: 'Recently played', games: [] },
  { key: 'all', label: 'All games', games: seven },
];

describe('empty pivots in every theme', () => {
  it.each([
    ['grid', GridTheme, 'No games here.'],
    ['media bar', MediaBarTheme, 'No games here.'],
    ['shelf', ShelfTheme, 'This aisle is empty.'],
    ['bookshelf', BookshelfTheme, 'This bookcase is empty.'],
  ] as const)('%s says so and opens nothing', async (_name, Theme, text) => {
    const { client } = freshPage();
    const empty: Pivot[] = [
      { key: 'installed', label: 'Installed', games: [] },
      { key: 'recent', label: 'Recently played', games: [] },
      { key: 'all', label: 'All games', games: [] },
    ];
    const props = themeProps(empty);
    renderPage(<Theme {...props} />, client);
    expect(await screen.findByText(text)).toBeInTheDocument();
    press('confirm');
    expect(props.onOpenGame).not.toHaveBeenCalled();
    expect(props.onFocusGame).toHaveBeenLastCalledWith(null);
  });
});

describe('grid theme', () => {
  it('moves, opens with the pivot list, resets on sort and wraps pivots', () => {
    const { client } = freshPage();
    const props = themeProps(pivots);
    renderPage(<GridTheme {...props} />, client);
    const name = () => document.querySelector('.grid-focused-name')!.textContent;
    press('right', 'right');
    expect(name()).toBe('Game 3');
    press('prevTab');
    expect(screen.getByRole('tab', { selected: true })).toHaveTextContent(/^All games7$/);
    expect(name()).toBe('Game 1');
    press('right', 'right', 'confirm');
    expect(props.onOpenGame).toHaveBeenCalledWith(seven[2], seven);
    press('sort');
    expect(props.onCycleSort).toHaveBeenCalledTimes(1);
    expect(name()).toBe('Game 1');
    press('nextTab');
    expect(screen.getByRole('tab', { selected: true })).toHaveTextContent(/^Installed3$/);
    press('menu');
    expect(props.onOpenMenu).toHaveBeenCalledTimes(1);
  });

  it('follows the open game into "All games" and takes no input while disabled', () => {
    const { client } = freshPage();
    const props = themeProps(pivots);
    const view = renderPage(<GridTheme {...props} />, client);
    view.rerender(<GridTheme {...props} selectedAppId={6} inputEnabled={false} />);
    expect(screen.getByRole('tab', { selected: true })).toHaveTextContent(/^All games/);
    expect(document.querySelector('.grid-focused-name')).toHaveTextContent('Game 6');
    expect(props.onFocusGame).toHaveBeenLastCalledWith(seven[5]);
    press('left');
    expect(document.querySelector('.grid-focused-name')).toHaveTextContent('Game 6');
  });
});

describe('media bar options panel', () => {
  const games = [entry(1, { installed: true, size_bytes: 3 * 1024 ** 3, last_played: 1_700_000_000 }), entry(2)];
  const bar: Pivot[] = [
    { key: 'installed', label: 'Installed', games },
    { key: 'recent', label: 'Recently played', games: [] },
    { key: 'all', label: 'All games', games },
  ];

  it('lists the items, steps over the list, shows information and closes with "left"', () => {
    const { client } = freshPage();
    renderPage(<MediaBarTheme {...themeProps(bar, { isPending: (id) => id === 1 })} />, client);
    press('confirm');
    const panel = screen.getByRole('complementary', { name: 'Game 1 options' });
    expect(
      within(panel)
        .getAllByRole('menuitem')
        .map((b) => b.textContent),
    ).toEqual(['Play', 'Open in Steam', 'Controller layout', 'Patch notes', 'Uninstall\u2026', 'Information']);
    press('prevTab');
    expect(screen.getByRole('complementary', { name: 'Game 1 options' })).toBeInTheDocument();
    press('nextTab');
    expect(screen.getByRole('complementary', { name: 'Game 2 options' })).toBeInTheDocument();
    press('nextTab');
    expect(screen.getByRole('complementary', { name: 'Game 2 options' })).toBeInTheDocument();
    press('prevTab');
    press('up');
    for (let i = 0; i < 5; i++) press('down');
    press('confirm');
    const info = screen.getByRole('complementary', { name: 'Game 1 options' });
    const rows = Array.from(info.querySelectorAll('dl div')).map((row) => row.firstChild!.textContent);
    expect(rows).toEqual(['Status', 'Update', 'Playtime', 'Last played', 'On disk']);
    expect(info).toHaveTextContent('3.0 GB');
    press('left');
    expect(screen.getByRole('complementary', { name: 'Game 1 options' })).toBeInTheDocument();
    press('back');
    press('left');
    expect(screen.queryByRole('complementary')).toBeNull();
  });

  it('closes with its game when a refetch takes the game out of the list, and input works again', () => {
    const { client } = freshPage();
    const { rerender } = renderPage(<MediaBarTheme {...themeProps(bar)} />, client);
    press('confirm');
    expect(screen.getByRole('complementary', { name: 'Game 1 options' })).toBeInTheDocument();
    const without: Pivot[] = bar.map((p) => (p.key === 'installed' ? { ...p, games: [games[1]!] } : p));
    rerender(<MediaBarTheme {...themeProps(without)} />);
    expect(screen.queryByRole('complementary')).toBeNull();
    press('confirm');
    expect(screen.getByRole('complementary', { name: 'Game 2 options' })).toBeInTheDocument();
  });
});

describe('shelf stickers from first-seen dates', () => {
  it('marks a game first seen a day ago as a new release once the dates arrive', async () => {
    const now = Math.floor(Date.now() / 1000);
    const { client } = freshPage({
      library: { games: [], fetched_at: 5, source: 'cache' },
      firstSeen: [
        { app_id: 1, first_seen: now - 86400 },
        { app_id: 2, first_seen: now - 15 * 86400 },
      ],
    });
    const shelfPivots: Pivot[] = [
      { key: 'all', label: 'All games', games: [entry(1), entry(2, { playtime_minutes: 5 })] },
    ];
    renderPage(<ShelfTheme {...themeProps(shelfPivots)} />, client);
    expect(await screen.findByText('New release')).toBeInTheDocument();
    const second = screen.getByRole('button', { name: 'Game 2' });
    expect(within(second).getByText(/Staff/)).toBeInTheDocument();
    expect(screen.getAllByText('Rent me')).toHaveLength(2);
  });

  it('shows no "New release" without first-seen data', async () => {
    const { client, fake } = freshPage({ library: { games: [], fetched_at: 5, source: 'cache' } });
    renderPage(<ShelfTheme {...themeProps([{ key: 'all', label: 'All games', games: [entry(1)] }])} />, client);
    await vi.waitFor(() => expect(fake.callsOf('games_first_seen_get')).toHaveLength(1));
    expect(screen.queryByText('New release')).toBeNull();
  });
});
