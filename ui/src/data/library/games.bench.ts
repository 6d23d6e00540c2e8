import { bench, describe } from 'vitest';
import { mergeGameList, sortGames } from './games';
import { makeLibrary } from '../../testing/library';

// The shared 5,000-game fixture: mixed-case names with digits and accents, a third of it installed.
const fixture = makeLibrary(5000);
const data = { library: fixture.library.games, installed: fixture.installed, battlenet: fixture.battlenet };
const merged = mergeGameList(data.library, data.installed, data.battlenet);

describe('5,000 games', () => {
  bench('merge', () => {
    mergeGameList(data.library, data.installed, data.battlenet);
  });
  bench('sort by name', () => {
    sortGames(merged, 'name');
  });
  bench('sort by last played', () => {
    sortGames(merged, 'last_played');
  });
  bench('sort by playtime', () => {
    sortGames(merged, 'playtime');
  });
});
