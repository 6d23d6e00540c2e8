import { describe, expect, it } from 'vitest';
import type { GameEntry } from '../../../../data/library/types';
import type { Pivot } from '../../pivots';
import {
  buildCategories,
  categoryIndex,
  changeCategory,
  currentEntries,
  enterFolder,
  entryDetail,
  focusIndex,
  INITIAL_BAR,
  leaveFolder,
  moveTo,
  neighbourGame,
  type BarState,
} from './mediabarState';
import { gameEntry } from '../../../../testing/builders';

const game = (app_id: number, extra: Partial<GameEntry> = {}) => gameEntry(app_id, { name: `G${app_id}`, ...extra });

const pivots: Pivot[] = [
  { key: 'installed', label: 'Installed', games: [game(1), game(2), game(3)] },
  { key: 'recent', label: 'Recently played', games: [game(2)] },
  { key: 'all', label: 'All games', games: [game(1), game(2), game(3), game(4)] },
  { key: 'genre:19', label: 'Action', games: [game(1), game(4)] },
  { key: 'genre:21', label: 'Adventure', games: [game(3)] },
];

describe('media bar categories', () => {
  const categories = buildCategories(pivots);

  it('orders the categories, drops an empty friends pivot and folds genres into folders', () => {
    expect(categories.map((c) => c.key)).toEqual(['recent', 'installed', 'all', 'genres']);
    expect(categories[3]!.folders.map((f) => [f.label, f.games.length])).toEqual([
      ['Action', 2],
      ['Adventure', 1],
    ]);
    expect(buildCategories(pivots.slice(0, 3)).map((c) => c.key)).toEqual(['recent', 'installed', 'all']);
  });

  it('starts on "Installed" and neither wraps nor sounds past the first category', () => {
    expect(categories[categoryIndex(categories, INITIAL_BAR)]!.label).toBe('Installed');
    const left = changeCategory(categories, INITIAL_BAR, -1);
    expect([left.state.category, left.sound, left.state.direction]).toEqual(['recent', 'switch', 'from-left']);
    const stuck = changeCategory(categories, left.state, -1);
    expect(stuck.sound).toBeNull();
    expect(stuck.state).toBe(left.state);
    const end = changeCategory(categories, { ...INITIAL_BAR, category: 'genres' }, 1);
    expect(end.sound).toBeNull();
  });

  it('remembers the focus of each category on its own', () => {
    let state: BarState = moveTo(categories, INITIAL_BAR, 2).state;
    state = changeCategory(categories, state, 1).state;
    expect(focusIndex(categories, state)).toBe(0);
    const moved = moveTo(categories, state, 3);
    expect(moved.sound).toBe('move');
    state = changeCategory(categories, moved.state, -1).state;
    expect(focusIndex(categories, state)).toBe(2);
    state = changeCategory(categories, state, 1).state;
    expect(focusIndex(categories, state)).toBe(3);
    expect(moveTo(categories, state, 9).sound).toBeNull();
  });

  it('opens a genre folder on its games and closes it with "back"', () => {
    const genres = changeCategory(categories, { ...INITIAL_BAR, category: 'all' }, 1).state;
    expect(currentEntries(categories, genres).map((e) => e.kind)).toEqual(['folder', 'folder']);
    const opened = enterFolder(genres, 'genre:19');
    expect(opened.sound).toBe('open');
    expect(currentEntries(categories, opened.state).map((e) => (e.kind === 'game' ? e.game.app_id : 0))).toEqual([
      1, 4,
    ]);
    const inFolder = moveTo(categories, opened.state, 1).state;
    expect(focusIndex(categories, inFolder)).toBe(1);
    const closed = leaveFolder(inFolder);
    expect([closed.sound, closed.state.folderKey, closed.state.direction]).toEqual(['back', null, 'from-left']);
    expect(leaveFolder(closed.state).sound).toBeNull();
  });

  it('steps the options panel over games only and stops at the ends', () => {
    const entries = currentEntries(categories, { ...INITIAL_BAR, category: 'all' });
    expect(neighbourGame(entries, 4, 1)).toBeNull();
    expect(neighbourGame(entries, 2, 1)).toBe(2);
    expect(neighbourGame(entries, 1, -1)).toBeNull();
    const mixed = [
      { kind: 'game' as const, game: game(1) },
      { kind: 'folder' as const, folder: { key: 'f', label: 'F', games: [] } },
      { kind: 'game' as const, game: game(2) },
    ];
    expect(neighbourGame(mixed, 1, 1)).toBe(2);
  });

  it.each([
    [{ installed: true, playtime_minutes: 0 }, false, 'Installed · Never played'],
    [{ playtime_minutes: 59 }, true, 'Not installed · 59 min played · Update pending'],
    [{ playtime_minutes: 90 }, false, 'Not installed · 2 h played'],
  ])('reads a game detail line %#', (extra, pending, text) => {
    expect(entryDetail(game(5, extra), pending)).toBe(text);
  });
});
