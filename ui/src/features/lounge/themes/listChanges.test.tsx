/**
 * The themes keep the shown list and the focused game while the lists are recomputed under them (a report
 * arrives or goes, more games arrive, a game is uninstalled), and still do what the user's own actions say.
 */
import { act } from '@testing-library/react';
import type { ComponentType } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { GameEntry } from '../../../data/library/types';
import { dispatch } from '../../../input/actions';
import { removeFakeBridge } from '../../../testing/fakeBridge';
import { battlenetGame } from '../../../testing/builders';
import { entry, themeProps } from '../../../testing/loungeThemes';
import { freshPage, renderPage } from '../../../testing/render';
import type { Pivot } from '../pivots';
import type { ThemeProps } from './contract';
import { BookshelfTheme } from './bookshelf/BookshelfTheme';
import { GridTheme } from './grid/GridTheme';
import { MediaBarTheme } from './mediabar/MediaBarTheme';
import { ShelfTheme } from './shelf/ShelfTheme';

afterEach(removeFakeBridge);

const press = (...actions: Parameters<typeof dispatch>[0][]) => {
  for (const action of actions) act(() => dispatch(action));
};

const g = Array.from({ length: 6 }, (_, i) => entry(i + 1));
const [g1, g2, g3, g4, g5, g6] = g as [GameEntry, GameEntry, GameEntry, GameEntry, GameEntry, GameEntry];
const all = [g1, g2, g3, g4, g5, g6];
/** Battle.net's games, which arrive after Steam's and sort before them. */
const battlenet = [
  entry(-1, { name: 'Battle 1', bnet: battlenetGame('b1', 'Battle 1') }),
  entry(-2, { name: 'Battle 2', bnet: battlenetGame('b2', 'Battle 2') }),
];

function lists({ friends = [] as GameEntry[], allGames = all, installed = [g1, g2, g3] } = {}): Pivot[] {
  return [
    { key: 'installed', label: 'Installed', games: installed },
    { key: 'recent', label: 'Recently played', games: [] },
    ...(friends.length > 0 ? [{ key: 'friends', label: 'Friends are playing', games: friends }] : []),
    { key: 'all', label: 'All games', games: allGames },
    { key: 'genre:19', label: 'Action', games: allGames.filter((x) => x.app_id % 2 === 0) },
  ];
}

function mount(Theme: ComponentType<ThemeProps>, pivots: Pivot[]) {
  const { client } = freshPage();
  const props = themeProps(pivots);
  const view = renderPage(<Theme {...props} />, client);
  const show = (next: Pivot[], extra: Partial<ThemeProps> = {}) =>
    view.rerender(<Theme {...props} pivots={next} {...extra} />);
  const focused = () => vi.mocked(props.onFocusGame).mock.lastCall?.[0];
  /** The game and list that "confirm" opens: what the user is looking at. */
  const opened = () => {
    press('confirm');
    const [game, list] = vi.mocked(props.onOpenGame).mock.lastCall!;
    return { game: game.app_id, list: list.map((x) => x.app_id) };
  };
  return { props, show, focused, opened };
}

const ids = (games: GameEntry[]) => games.map((x) => x.app_id);

describe.each([
  ['grid', GridTheme],
  ['game shelf', ShelfTheme],
  ['bookshelf', BookshelfTheme],
] as const)('%s over recomputed lists', (_name, Theme) => {
  it('keeps "All games" and its game while a friends list comes and goes and Battle.net games arrive', () => {
    const t = mount(Theme, lists());
    press('nextTab', 'nextTab', 'right', 'right');
    expect(t.opened()).toEqual({ game: g3.app_id, list: ids(all) });

    t.show(lists({ friends: [g5, g4, g6] }));
    expect(t.focused()).toBe(g3);
    expect(t.opened()).toEqual({ game: g3.app_id, list: ids(all) });

    const grown = [...battlenet, ...all];
    t.show(lists({ allGames: grown }));
    expect(t.focused()).toBe(g3);
    expect(t.opened()).toEqual({ game: g3.app_id, list: ids(grown) });
    // The user's own step goes on from where the game now stands.
    press('right');
    expect(t.focused()).toBe(g4);
  });

  it('lands on "All games" at the same game when the shown list goes away', () => {
    const t = mount(Theme, lists({ friends: [g5, g4, g6] }));
    press('nextTab', 'nextTab', 'right');
    expect(t.opened()).toEqual({ game: g4.app_id, list: [5, 4, 6] });

    t.show(lists());
    expect(t.focused()).toBe(g4);
    expect(t.opened()).toEqual({ game: g4.app_id, list: ids(all) });
    // The list coming back does not take the view back with it.
    t.show(lists({ friends: [g5, g4, g6] }));
    expect(t.opened()).toEqual({ game: g4.app_id, list: ids(all) });
  });

  it('clamps the focus of a game that left its list, and keeps the game shown then when the other returns', () => {
    const t = mount(Theme, lists());
    press('right');
    expect(t.focused()).toBe(g2);

    t.show(lists({ installed: [g1, g3] }));
    expect(t.focused()).toBe(g3);
    t.show(lists({ installed: [g1, g2, g3] }));
    expect(t.opened()).toEqual({ game: g3.app_id, list: [1, 2, 3] });

    t.show(lists({ installed: [g1, g2] }));
    expect(t.focused()).toBe(g2);
    t.show(lists({ installed: [] }));
    expect(t.focused()).toBeNull();
    t.show(lists({ installed: [g4, g5] }));
    expect(t.focused()).toBe(g4);
  });

  it('puts the focus on the first game of the list sorted anew', () => {
    const t = mount(Theme, lists());
    press('nextTab', 'nextTab', 'right', 'right', 'sort');
    const reversed = [...all].reverse();
    t.show(lists({ allGames: reversed }), { sort: 'last_played' });
    expect(t.focused()).toBe(g6);
    expect(t.opened()).toEqual({ game: g6.app_id, list: ids(reversed) });
  });
});

describe('media bar over recomputed lists', () => {
  const category = () => document.querySelector('.mediabar-category.current')?.textContent;
  const entryTitle = () => document.querySelector('.mediabar-current .focused .mediabar-title')?.textContent;

  it('keeps its category and the focused entry when a friends category comes and goes', () => {
    const t = mount(MediaBarTheme, lists());
    press('right', 'right');
    expect(category()).toBe('Genres');
    t.show(lists({ friends: [g5, g4, g6] }));
    expect(category()).toBe('Genres');
    expect(entryTitle()).toBe('Action');

    press('left', 'down');
    expect(category()).toBe('Friends are playing');
    expect(t.focused()).toBe(g4);
    t.show(lists());
    expect(category()).toBe('All games');
    expect(t.focused()).toBe(g4);
    expect(entryTitle()).toBe('Game 4');
  });

  it('follows the focused game as Battle.net games arrive, and keeps the index when the sort changes', () => {
    const t = mount(MediaBarTheme, lists());
    press('right', 'down', 'down');
    expect(t.focused()).toBe(g3);
    const grown = [...battlenet, ...all];
    t.show(lists({ allGames: grown }));
    expect(t.focused()).toBe(g3);
    press('up');
    expect(t.focused()).toBe(g2);

    press('sort');
    const reversed = [...grown].reverse();
    t.show(lists({ allGames: reversed }), { sort: 'last_played' });
    expect(t.focused()).toBe(reversed[3]);
  });

  it('clamps the focus of a game that left its category', () => {
    const t = mount(MediaBarTheme, lists());
    press('down', 'down');
    expect(t.focused()).toBe(g3);
    t.show(lists({ installed: [g1, g2] }));
    expect(t.focused()).toBe(g2);
    t.show(lists({ installed: [g1, g2, g3] }));
    expect(t.focused()).toBe(g2);
  });

  it('closes a genre folder that went away and stays on "Genres"', () => {
    const t = mount(MediaBarTheme, lists());
    press('right', 'right', 'confirm', 'down');
    expect(t.focused()).toBe(g4);
    const pivots = lists().filter((p) => p.key !== 'genre:19');
    t.show([...pivots, { key: 'genre:21', label: 'Adventure', games: [g1] }]);
    expect(category()).toBe('Genres');
    expect(document.querySelector('.mediabar-folder-back')).toBeNull();
    expect(entryTitle()).toBe('Adventure');
  });
});
