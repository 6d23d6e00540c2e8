import { bench, describe } from 'vitest';
import { mergeGameList, sortGames } from './games';
import { bigLibrary } from '../../e2e/scenarios.mjs';

const data = bigLibrary(5000);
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
